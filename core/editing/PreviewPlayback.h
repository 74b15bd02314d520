#pragma once

#include "editing/PlaybackClock.h"
#include "editing/PreviewEdit.h"

#include <functional>
#include <memory>
#include <mutex>

class PreviewSound;

// The audio-clocked playback of the preview: each request of the sound device moves the
// clock by wall time, jumps cut gaps, stops at the end, fills the device buffer and asks
// for the frame due. The clock is what is shown; the buffer filled now is heard only after
// the device's latency, so it carries the sound of the edit that much later. Seeking,
// pausing and resuming come from the GUI thread.
class PreviewPlayback
{
public:
    struct Hooks {
        std::function<void(qint64 timelineMs)> positionChanged; // device thread
        std::function<void()> endReached; // device thread
        std::function<void(qint64 sourceMs, qint64 timelineMs)> renderRequested; // device thread
        std::function<void(qint64 sourceMs)> seekVideo; // sends the video decoders there
    };

    PreviewPlayback(PlaybackClock::TimeSource timeSource, Hooks hooks);

    // Both may be replaced only while no device requests arrive.
    void setSound(std::shared_ptr<PreviewSound> sound);
    // A new copy of the edit for every thread (GUI thread).
    void setEdit(std::shared_ptr<const PreviewEdit> edit);
    std::shared_ptr<const PreviewEdit> edit() const;

    // The sound device's request: runs on its thread, buffer pre-filled with silence; its
    // first frame is heard latencyMs from now.
    void onRequeseAudioData(void* buffer, unsigned frameCount, double latencyMs = 0);
    void seekToFrameByMs(qint64 ms);
    void togglePause();
    bool isPause() const;
    // Placing the clock again after a slice's speed changed, while playing.
    void speedChangeSeekSync();
    // The clock in timeline time.
    qint64 timelinePosition() const;
    bool reachedEnd() const;

private:
    // Under the state mutex.
    void seekLocked(qint64 timelineMs);
    void sendDecodersTo(qint64 sourceMs);
    // Jumps a gap the clock entered or crossed since the last request; under the state mutex.
    void jumpGaps(const PlaybackTimeline& timeline);
    // Sends the sound on over a cut the sound's own position crossed since the last
    // request; under the state mutex.
    void followCuts(const PlaybackTimeline& timeline, qint64 soundTimelineMs);
    void stopAtEnd();

    Hooks m_hooks;
    mutable std::mutex m_editMutex;
    std::shared_ptr<const PreviewEdit> m_edit;
    std::shared_ptr<PreviewSound> m_sound;
    mutable std::recursive_mutex m_stateMutex;
    PlaybackClock m_clock;
    bool m_paused = true;
    bool m_reachedEnd = false;
    // The timeline position the sound was last read from (-1: none since the last seek).
    qint64 m_soundTimelineMs = -1;
};
