#pragma once

#include "compose/DecodeFrameQueue.h"
#include "compose/VideoDecoder.h"

#include <limits>

// Decodes one layer video on its own thread, a few frames ahead of the play position.
// Once playback runs more than a second ahead, it decodes key frames only until it is back
// within that second.
class PlaybackVideoDecoder : public VideoDecoder
{
public:
    PlaybackVideoDecoder() = default;
    ~PlaybackVideoDecoder() override;

    static constexpr unsigned kCacheFrames = 5;

    void start();
    void stop();
    // The seek runs on the decode thread; the cache is emptied before new frames arrive.
    void seek(qint64 ms);
    // The source time about to be shown.
    void setRequireMs(qint64 ms);
    DecodeFrame getFrame(unsigned i);
    void freeFrame(const DecodeFrame& frame);

private:
    void decodeThread();
    // Under the mutex: whether a packet is dropped undecoded.
    bool skipPacket(const AVPacket* packet);
    void receiveFrames();
    // Frees cached frames that a newer cached frame has replaced at the required position, so
    // a slow consumer does not hold decoding back to its own pace.
    void dropLateFrames();

    DecodeFrameQueue m_queue;
    // Guarded by the queue's mutex.
    qint64 m_requireMs = 0;
    bool m_skipping = false;
    // Decode thread only: after a seek, frames that end before its target are not kept, so
    // nothing from before the target (a cut part) is ever shown; nothing is skipped on the
    // way there.
    qint64 m_dropBeforeMs = std::numeric_limits<qint64>::min();
    bool m_drained = false; // decode thread only: the end of the file was drained

    qint64 m_statFrames = 0;
    qint64 m_statDecodeNs = 0;
    qint64 m_statWaitNs = 0;
};
