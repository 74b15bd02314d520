#pragma once

#include "project/LayerSnapshot.h"

#include <QString>

#include <memory>

class PeekVideoDecoder;
class PlaybackVideoDecoder;

// One recorded video layer of the preview, with the decoder that reads it.
struct LayerDecoderEntry {
    QString layerId;
    LayerSnapshot snapshot;
    QString videoPath;
    std::shared_ptr<PlaybackVideoDecoder> playbackDecoder;
    std::shared_ptr<PeekVideoDecoder> peekDecoder;
};
