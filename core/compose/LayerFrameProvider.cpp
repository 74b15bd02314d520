/*
 * Puts layer frames in ascending zIndex order with a stable sort on their snapshots.
 */
#include "compose/LayerFrameProvider.h"

#include <algorithm>

void LayerFrameProvider::sortByZIndex(QList<LayerFrame>& frames)
{
    std::stable_sort(frames.begin(), frames.end(), [](const LayerFrame& a, const LayerFrame& b) {
        return a.snapshot.zIndex < b.snapshot.zIndex;
    });
}
