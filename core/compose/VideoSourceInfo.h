#pragma once

#include "compose/GPUFrame.h"
#include "project/LayerSnapshot.h"

#include <QImage>
#include <QString>

#include <memory>

struct AVBufferRef;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct SwsContext;

// One opened layer video of an export. The FFmpeg objects belong to the decoder set, which
// frees them; the destructor lets go of the pictures only.
struct VideoSourceInfo {
    QString layerId;
    QString videoPath;
    LayerSnapshot snapshot;
    AVFormatContext* formatContext = nullptr;
    AVCodecContext* codecContext = nullptr;
    int videoStreamIndex = -1;
    SwsContext* scaler = nullptr;
    AVBufferRef* hwDeviceContext = nullptr;
    int hwDecoderKind = 0; // 0 software
    AVFrame* decodedFrame = nullptr;
    AVFrame* transferFrame = nullptr;
    std::unique_ptr<GPUFrame> gpuFrame;
    std::unique_ptr<GPUFrame> stagingFrame;
    QImage image; // the last picture as RGBA (software composition)
    qint64 currentPts = -1; // stream time base; -1 before the first frame
    qint64 firstPtsMs = 0;
};
