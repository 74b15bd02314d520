/*
 * Moves the preview along one play clock and turns each device request into a buffer of sound and
 * a frame to render. A request advances the clock, jumps gaps, then maps the clock to timeline and
 * source time; the sound is taken further along by the latency. Gaps take up play time, while
 * callers seek in timeline time. The state mutex guards the clock and the pause flags, and the
 * edit and sound mutexes are taken inside it, so code holding one of those must not go for the
 * state mutex.
 */
#include "editing/PreviewPlayback.h"

#include "editing/PreviewSound.h"

#include <QDebug>

PreviewPlayback::PreviewPlayback(PlaybackClock::TimeSource timeSource, Hooks hooks)
    : m_hooks(std::move(hooks))
    , m_edit(std::make_shared<PreviewEdit>())
    , m_clock(std::move(timeSource))
{
}

void PreviewPlayback::setSound(std::shared_ptr<PreviewSound> sound)
{
    std::lock_guard lock(m_stateMutex);
    m_sound = std::move(sound);
}

void PreviewPlayback::setEdit(std::shared_ptr<const PreviewEdit> edit)
{
    std::lock_guard lock(m_editMutex);
    m_edit = std::move(edit);
}

// Hands out shared ownership, so a request or a seek works on one edit to its end even if setEdit
// swaps in another meanwhile.
std::shared_ptr<const PreviewEdit> PreviewPlayback::edit() const
{
    std::lock_guard lock(m_editMutex);
    return m_edit;
}

void PreviewPlayback::sendDecodersTo(qint64 sourceMs)
{
    if (m_hooks.seekVideo)
        m_hooks.seekVideo(sourceMs);
    if (m_sound)
        m_sound->seek(sourceMs);
}

void PreviewPlayback::stopAtEnd()
{
    m_paused = true;
    qInfo() << "preview play to the end, pause playback";
    // Called with the state mutex held, so the hook must not wait for another thread that needs
    // this mutex.
    if (m_hooks.endReached)
        m_hooks.endReached();
    m_reachedEnd = true;
}

void PreviewPlayback::jumpGaps(const PlaybackTimeline& timeline)
{
    for (const PlaybackClip& gap : timeline.clips()) {
        if (!gap.isGap)
            continue;
        const qint64 clock = m_clock.clockMs();
        // With a gap from 5000 to 8000, a clock that went from 4990 to 5010 lands on 8010.
        if (clock >= gap.playStartMs && m_clock.lastClockMs() <= gap.playStartMs) {
            // Entered or crossed in this advance: nothing of the cut part plays, and the time
            // past the cut counts in the slice after it.
            const qint64 target = clock + (gap.playEndMs - gap.playStartMs);
            m_clock.jumpTo(target);
            // The sound went over the cut already, ahead by the device's latency.
            if (m_hooks.seekVideo)
                m_hooks.seekVideo(timeline.playToSource(target));
            qInfo() << "jump gap clip from " << gap.playStartMs << "ms to " << gap.playEndMs << "ms";
        }
    }
}

void PreviewPlayback::followCuts(const PlaybackTimeline& timeline, qint64 soundTimelineMs)
{
    const PlaybackClip* last = m_soundTimelineMs >= 0 ? timeline.sliceAtTimeline(m_soundTimelineMs) : nullptr;
    const PlaybackClip* now = timeline.sliceAtTimeline(soundTimelineMs);
    // Stored before the early return, so the next request compares with this one whether or not
    // the sound is sent on.
    m_soundTimelineMs = soundTimelineMs;
    // Inside one slice, or when the new slice's source starts where the last one ended, the
    // decoded sound runs on unbroken and needs no seek.
    if (!m_sound || !last || !now || last == now || now->sourceStartMs == last->sourceEndMs)
        return;
    m_sound->seek(timeline.fromTimeline(soundTimelineMs).sourceMs);
}

void PreviewPlayback::onRequeseAudioData(void* buffer, unsigned frameCount, double latencyMs)
{
    PreviewSound::Request request;
    qint64 timelineMs = 0;
    qint64 pictureSourceMs = 0;
    {
        std::lock_guard lock(m_stateMutex);
        if (m_paused)
            return;
        const std::shared_ptr<const PreviewEdit> edit = this->edit();
        const PlaybackTimeline& timeline = edit->timeline;
        if (timeline.isEmpty()) {
            qWarning() << "onRequeseAudioData, playbackClips is empty";
            return;
        }
        // The clock can stand at the end already, say after a seek there; playback then stops
        // without advancing it.
        if (m_clock.clockMs() >= timeline.endPlayMs()) {
            stopAtEnd();
            return;
        }
        m_clock.advance();
        jumpGaps(timeline);
        const qint64 clock = m_clock.clockMs();
        if (clock >= timeline.endPlayMs()) {
            // Past the last slice in this advance: stop now rather than play what follows it.
            stopAtEnd();
            return;
        }
        timelineMs = timeline.playToTimeline(clock);
        pictureSourceMs = timeline.playToSource(clock);
        // What the picture shows when this buffer is heard; past the end, silence.
        const qint64 soundTimelineMs = timelineMs + qMax<qint64>(0, qRound64(latencyMs));
        const PlaybackClip* clip = timeline.sliceAtTimeline(soundTimelineMs);
        followCuts(timeline, soundTimelineMs);
        // With the end at 10000, the clock at 9950 and 80 ms of latency, the sound position is
        // 10030: no slice, so no frames, while the picture still plays its last 50 ms.
        request.frameCount = clip ? frameCount : 0;
        request.speed = clip ? clip->speed : 1.0;
        request.sourceMs = timeline.fromTimeline(soundTimelineMs).sourceMs;
        request.sourceLimitMs = clip ? clip->sourceEndMs : request.sourceMs;
        request.muteSystemAudio = edit->muteSystemAudio;
        request.muteMicrophone = edit->muteMicrophone;
        // Read after followCuts, whose seek raises the generation; a number read earlier would be
        // stale and updateAudioData would drop this request.
        request.generation = m_sound ? m_sound->generation() : 0;
        if (m_hooks.positionChanged)
            m_hooks.positionChanged(timelineMs);
    }
    // Filling runs without the state mutex, so a seek can slip in first. It raises the generation,
    // and the buffer then stays silent instead of playing sound from the old place.
    if (m_sound && request.frameCount > 0)
        m_sound->updateAudioData(buffer, request);
    if (m_hooks.renderRequested)
        m_hooks.renderRequested(pictureSourceMs, timelineMs);
}

void PreviewPlayback::seekLocked(qint64 timelineMs)
{
    const std::shared_ptr<const PreviewEdit> edit = this->edit();
    if (edit->timeline.isEmpty())
        qWarning() << "seekToFrameByMs, playbackClips is empty";
    const PlaybackTimeline::Position position = edit->timeline.fromTimeline(timelineMs);
    sendDecodersTo(position.sourceMs);
    // Gives followCuts a place to compare with: after a seek to just before a cut, closer than the
    // latency, the first request is already past the cut and sends the sound on.
    m_soundTimelineMs = edit->timeline.playToTimeline(position.playMs);
    // A seek while stopped at the end cancels the restart from 0 in togglePause, so play resumes
    // from the place sought.
    if (m_paused && m_reachedEnd)
        m_reachedEnd = false;
    m_clock.placeAt(position.playMs);
}

void PreviewPlayback::seekToFrameByMs(qint64 ms)
{
    // The clock and the decoders move together: no request sees one without the other.
    std::lock_guard lock(m_stateMutex);
    seekLocked(ms);
}

void PreviewPlayback::togglePause()
{
    std::lock_guard lock(m_stateMutex);
    m_paused = !m_paused;
    if (!m_paused) {
        if (m_reachedEnd) {
            m_reachedEnd = false;
            seekLocked(0);
        } else {
            // The sound may have been read ahead of the clock by the latency, so resuming places
            // it and the video at the clock again.
            seekLocked(edit()->timeline.playToTimeline(m_clock.clockMs()));
        }
        // The clock moves by wall time; the time spent paused must not count as played.
        m_clock.restartWallReference();
    }
}

bool PreviewPlayback::isPause() const
{
    std::lock_guard lock(m_stateMutex);
    return m_paused;
}

bool PreviewPlayback::reachedEnd() const
{
    std::lock_guard lock(m_stateMutex);
    return m_reachedEnd;
}

void PreviewPlayback::speedChangeSeekSync()
{
    std::lock_guard lock(m_stateMutex);
    // While paused the seek can wait, since togglePause places the decoders again on resuming.
    if (!m_paused)
        seekLocked(edit()->timeline.playToTimeline(m_clock.clockMs()));
}

qint64 PreviewPlayback::timelinePosition() const
{
    std::lock_guard lock(m_stateMutex);
    return edit()->timeline.playToTimeline(m_clock.clockMs());
}
