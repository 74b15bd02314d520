#pragma once

#include <QString>

// Settings of one sound encoder, filled by the recording session.
struct AudioEncoderConfig
{
    int sampleRate = 48000; // output rate; also the codec time base 1/sampleRate
    int channels = 2; // output channels, in FFmpeg's default layout for the count
    int bitRate = 192000;
    QString outputPath;
    bool useAAC = true; // false: MP3
};
