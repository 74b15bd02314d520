#pragma once

#include "recording/FrameRateLimiter.h"
#include "recording/VideoEncoder.h"

#include <QSize>
#include <QString>

#include <memory>

// The video encoder of one recorded layer and what the session tracks for it.
struct LayerEncoderEntry
{
    LayerEncoderEntry(const QString& id, const QString& path, int frameRate)
        : layerId(id)
        , outputPath(path)
        , limiter(frameRate)
    {
    }

    QString layerId;
    std::unique_ptr<VideoEncoder> encoder;
    QString outputPath;
    qint64 framesSubmitted = 0;
    FrameRateLimiter limiter; // places the frames handed to the encoder on the frame grid
    QSize frameSize; // even size of the frames last seen, when it differs from the encoder's
};
