#pragma once

#include "compose/DecodeFrame.h"

#include <memory>

class AudioDecoder;

// One recorded sound file as the preview plays it: reads the decoder's frames in order and
// keeps them in step with the clock. After a seek, after it ran dry, and when it stays a few
// ms off the position it is asked for (a device stall), it realigns to that position instead
// of carrying on behind.
class PreviewSoundTrack
{
public:
    explicit PreviewSoundTrack(std::shared_ptr<AudioDecoder> decoder = nullptr);

    static constexpr int kChannels = 2;
    static constexpr int kRate = 48000;

    bool hasDecoder() const { return m_decoder != nullptr; }
    void seek(qint64 sourceMs);
    // Fills frames stereo 16-bit sample frames of out (pre-zeroed) with the sound from
    // sample startSample of the recording onwards; no more than playableFrames of them (the
    // rest, past the slice, stays silent).
    void fill(qint16* out, int frames, qint64 startSample, int playableFrames);
    // Where the next sample delivered comes from; -1 when not aligned.
    qint64 nextSample() const { return m_aligned ? m_nextSample : -1; }

private:
    // Drops what lies before the sample; false when the decoder has nothing yet.
    bool alignTo(qint64 sample);
    bool takeFrame();

    std::shared_ptr<AudioDecoder> m_decoder;
    DecodeFrame m_current;
    int m_offset = 0; // sample frames of m_current already delivered
    bool m_aligned = false;
    qint64 m_nextSample = 0;
    int m_driftedRequests = 0; // requests in a row off the asked position by a few ms

};
