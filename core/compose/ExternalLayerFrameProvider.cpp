/*
 * Picks the visible layers that already have a picture and sorts them by z-index. Snapshots for
 * the cursor are copied once in the constructor, while getLayerFrames reads the layers themselves
 * on each call.
 */
#include "compose/ExternalLayerFrameProvider.h"

ExternalLayerFrameProvider::ExternalLayerFrameProvider(
    const std::vector<std::shared_ptr<LayerComposeInfo>>& layers)
    : m_layers(layers)
{
    m_mouseSources.reserve(layers.size());
    for (const auto& layer : layers) {
        // A null layer still gets a default source, so both lists keep the same indexes.
        auto source = std::make_unique<VideoSourceInfo>();
        if (layer)
            source->snapshot = layer->snapshot;
        m_mouseSources.push_back(std::move(source));
    }
}

QList<LayerFrame> ExternalLayerFrameProvider::getLayerFrames(qint64)
{
    QList<LayerFrame> frames;
    for (const auto& layer : m_layers) {
        if (layer && layer->snapshot.isVisible && layer->frame)
            frames.append(LayerFrame{layer->snapshot, layer->frame.get()});
    }
    sortByZIndex(frames);
    return frames;
}

const std::vector<std::unique_ptr<VideoSourceInfo>>&
ExternalLayerFrameProvider::getVideoSourcesForMouse() const
{
    return m_mouseSources;
}
