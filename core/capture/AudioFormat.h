#pragma once

#include <QMetaType>

// The format of an audio capture's input stream as last seen.
struct AudioFormat
{
    int sampleRate = 48000;
    int channels = 2;
    int bitsPerSample = 16;
    bool isFloat = false;
    bool isNonInterleaved = false;

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

Q_DECLARE_METATYPE(AudioFormat)
