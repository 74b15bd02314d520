#pragma once

#include "compose/LayerFrame.h"
#include "compose/VideoSourceInfo.h"

#include <QList>
#include <QtGlobal>

#include <memory>
#include <vector>

// Where the frame composer gets the pictures of the layers of one output frame.
class LayerFrameProvider
{
public:
    virtual ~LayerFrameProvider() = default;
    // One entry per visible layer with a picture at source time ms, lowest zIndex first;
    // layers of equal zIndex keep their order.
    virtual QList<LayerFrame> getLayerFrames(qint64 ms) = 0;
    // The video sources the cursor renderer places the pointer by.
    virtual const std::vector<std::unique_ptr<VideoSourceInfo>>& getVideoSourcesForMouse() const = 0;

protected:
    static void sortByZIndex(QList<LayerFrame>& frames);
};
