#pragma once

#include <QByteArray>
#include <QMetaType>

// One block of captured PCM sound, passed by value; the bytes are implicitly shared.
struct AudioData
{
    QByteArray data;
    qint64 timestampMs = 0;
    int sampleCount = 0;
    int sampleRate = 48000;
    int channels = 2;
    int bitsPerSample = 16;
    bool isFloat = false;
    bool isNonInterleaved = false;

    // Frames held by byteCount bytes: one frame is one sample of every channel.
    static int framesInBytes(qsizetype byteCount, int channels, int bitsPerSample);
    // Sets sampleCount from the bytes and the format fields.
    void updateSampleCount();
};

Q_DECLARE_METATYPE(AudioData)
