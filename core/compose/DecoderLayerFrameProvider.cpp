/*
 * Collects one picture for each visible layer at a source time: the decoder set reads every such
 * layer, and the results are sorted by z-index. Without a decoder set both methods return an empty
 * list.
 */
#include "compose/DecoderLayerFrameProvider.h"

#include "compose/VideoDecoderManager.h"

QList<LayerFrame> DecoderLayerFrameProvider::getLayerFrames(qint64 ms)
{
    QList<LayerFrame> frames;
    if (!m_decoders)
        return frames;
    for (const auto& source : m_decoders->sources()) {
        // A hidden layer is not decoded, so its decoder does not move.
        if (!source->snapshot.isVisible)
            continue;
        // A layer whose read fails or that holds no picture is left out. The pointer is borrowed;
        // the source keeps ownership.
        if (m_decoders->readLayerGPUFrame(*source, ms) && source->gpuFrame)
            frames.append(LayerFrame{source->snapshot, source->gpuFrame.get()});
    }
    sortByZIndex(frames);
    return frames;
}

const std::vector<std::unique_ptr<VideoSourceInfo>>& DecoderLayerFrameProvider::getVideoSourcesForMouse() const
{
    static const std::vector<std::unique_ptr<VideoSourceInfo>> none;
    return m_decoders ? m_decoders->sources() : none;
}
