#pragma once

#include <QByteArray>
#include <QtGlobal>

// One block of sound waiting for an audio encoder's worker; always interleaved.
struct AudioFrameData
{
    QByteArray data;
    qint64 timestampMs = 0; // capture time, wall clock
    qint64 recordTimeMs = -1; // recording time when the block was handed in
    qint64 deliveryDelayMs = 0; // how long ago it was captured (negative: it plays later)
    int sampleCount = 0;
    int sampleRate = 48000;
    int channels = 2;
    int bitsPerSample = 16;
    bool isFloat = false;
    bool isNonInterleaved = false;
};
