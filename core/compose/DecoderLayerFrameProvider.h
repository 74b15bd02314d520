#pragma once

#include "compose/LayerFrameProvider.h"

class VideoDecoderManager;

// The export's layer pictures: each visible layer's recorded video decoded forward to the
// requested source time by the composer's decoder set.
class DecoderLayerFrameProvider : public LayerFrameProvider
{
public:
    explicit DecoderLayerFrameProvider(VideoDecoderManager* decoders) : m_decoders(decoders) {}

    QList<LayerFrame> getLayerFrames(qint64 ms) override;
    const std::vector<std::unique_ptr<VideoSourceInfo>>& getVideoSourcesForMouse() const override;

private:
    VideoDecoderManager* m_decoders;
};
