#pragma once

#include "subtitles/SubtitleSoundDecoder.h"

#include <QtGlobal>

#include <vector>

// One recording on the mix's timeline: the silence before its start timestamp, then its
// decoded sound, taken in pieces.
class PlacedSoundInput
{
public:
    // The warnings name the input by its number (1 or 2).
    explicit PlacedSoundInput(int number);

    // False with one warning when the file cannot be decoded; otherwise reads up to where the
    // sound starts.
    bool open(const QString& path);
    // Writes up to frames stereo frames to out; returns how many came from the input (its
    // silence counted); the rest of out is left as it was. 0 once the input is used up.
    int take(float* out, int frames);
    qint64 decodedFrames() const { return m_decodedFrames; }
    // The silence before the sound, and the sound's length as the file's header gives it.
    qint64 leadFrames() const { return m_decoder.leadFrames(); }
    qint64 headerFrames() const { return m_decoder.headerFrames(); }

private:
    SubtitleSoundDecoder m_decoder;
    std::vector<float> m_buffer;
    size_t m_readPos = 0;
    qint64 m_leadRemaining = 0;
    qint64 m_decodedFrames = 0;
};
