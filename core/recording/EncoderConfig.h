#pragma once

#include <QString>

// Settings of one layer's video encoder, filled by the recording session.
struct EncoderConfig
{
    int width = 1920; // even
    int height = 1080; // even
    int frameRate = 30; // nominal; at least 1
    int bitRate = 30000000; // bit/s of the software encoder
    int gopSize = 30; // largest distance between key frames, in frames
    int qp = 18; // quality figure; scales the hardware encoder's bit rate
    QString preset = QStringLiteral("fast"); // replaced by "ultrafast" for the software encoder
    QString outputPath;
    bool useHardware = true;
    void* deviceHandle = nullptr; // graphics device of the layer; only logged here
    QString sourceName; // layer name for log lines
};
