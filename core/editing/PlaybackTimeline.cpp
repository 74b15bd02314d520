/*
 * Converts between three times: source (the recording), timeline (the edit without its cuts) and
 * play (the clock, in which cuts still take up time). getPlaybackClips lays slices and gaps out on
 * all three, and the lookups find the clip around a time and scale the offset by its speed. Ranges
 * include their start and exclude their end.
 */
#include "editing/PlaybackTimeline.h"

#include "project/VideoClip.h"

#include <QDebug>

// Slices must come in source order with a non-zero speed. Take 0-1000 at speed 2 and 3000-4000 at
// speed 1: the first has timeline and play 0-500, the gap has play 500-2500 and no timeline
// length, and the second has timeline 500-1500 and play 2500-3500.
QList<PlaybackClip> PlaybackTimeline::getPlaybackClips(const QList<VideoClip>& slices)
{
    QList<PlaybackClip> clips;
    if (slices.isEmpty()) {
        qWarning() << "[Preview] 播放片段为空";
        return clips;
    }
    qint64 prevEnd = 0;
    qint64 timelinePos = 0;
    qint64 playPos = 0;
    for (const VideoClip& slice : slices) {
        const qint64 start = slice.startMs();
        const qint64 end = slice.endMs();
        const double speed = slice.speed();
        if (start > prevEnd) {
            PlaybackClip gap;
            gap.isGap = true;
            gap.timelineStartMs = gap.timelineEndMs = timelinePos;
            gap.playStartMs = playPos;
            gap.playEndMs = playPos + (start - prevEnd);
            gap.sourceStartMs = prevEnd;
            gap.sourceEndMs = start;
            clips.append(gap);
            playPos = gap.playEndMs;
        }
        PlaybackClip clip;
        clip.speed = speed;
        clip.timelineStartMs = timelinePos;
        clip.timelineEndMs = qint64(double(end - start) / speed + double(timelinePos));
        clip.playStartMs = playPos;
        clip.playEndMs = qint64(double(end - start) / speed + double(playPos));
        clip.sourceStartMs = start;
        clip.sourceEndMs = end;
        clips.append(clip);
        prevEnd = end;
        timelinePos = clip.timelineEndMs;
        playPos = clip.playEndMs;
    }
    return clips;
}

const PlaybackClip* PlaybackTimeline::sliceAtTimeline(qint64 t) const
{
    for (const PlaybackClip& clip : m_clips) {
        if (!clip.isGap && clip.timelineStartMs <= t && t < clip.timelineEndMs)
            return &clip;
    }
    return nullptr;
}

// In that example, timeline 600 gives source 3100 and play 2600. A time in no slice gives a
// default Position.
PlaybackTimeline::Position PlaybackTimeline::fromTimeline(qint64 t) const
{
    const PlaybackClip* clip = sliceAtTimeline(t);
    if (!clip)
        return {};
    return {qint64(double(t - clip->timelineStartMs) * clip->speed + double(clip->sourceStartMs)),
            t - clip->timelineStartMs + clip->playStartMs};
}

// Takes off the length of each gap once the clock reaches the slice after it: play 2600 less the
// gap's 2000 is 600.
qint64 PlaybackTimeline::playToTimeline(qint64 clockMs) const
{
    qint64 timeline = clockMs;
    for (int i = 0; i + 1 < m_clips.size(); ++i) {
        if (m_clips[i].isGap && clockMs >= m_clips[i + 1].playStartMs)
            timeline -= m_clips[i].playEndMs - m_clips[i].playStartMs;
    }
    return timeline;
}

const PlaybackClip* PlaybackTimeline::clipAtPlay(qint64 clockMs) const
{
    for (const PlaybackClip& clip : m_clips) {
        if (clip.playStartMs <= clockMs && clockMs < clip.playEndMs)
            return &clip;
    }
    return nullptr;
}

qint64 PlaybackTimeline::playToSource(qint64 clockMs) const
{
    const PlaybackClip* clip = clipAtPlay(clockMs);
    if (!clip)
        return 0;
    // A gap keeps the default speed 1, so play 600 in the example gives source 1100.
    return qint64(double(clockMs - clip->playStartMs) * clip->speed) + clip->sourceStartMs;
}

double PlaybackTimeline::speedAtPlay(qint64 clockMs) const
{
    const PlaybackClip* clip = clipAtPlay(clockMs);
    return clip ? clip->speed : 1.0;
}

qint64 PlaybackTimeline::sourceToTimeline(qint64 sourceMs) const
{
    if (m_clips.isEmpty()) {
        qWarning() << "convertDecodeMsToRealMs, playbackClips is empty";
        return -1;
    }
    for (const PlaybackClip& clip : m_clips) {
        if (clip.sourceStartMs <= sourceMs && sourceMs < clip.sourceEndMs) {
            // A source time that was cut out maps to the point where the edit continues: source
            // 2000 gives timeline 500.
            if (clip.isGap)
                return clip.timelineEndMs;
            return qint64(double(sourceMs - clip.sourceStartMs) / clip.speed + double(clip.timelineStartMs));
        }
    }
    return -1;
}

qint64 PlaybackTimeline::timelineToSource(qint64 t) const
{
    if (const PlaybackClip* clip = sliceAtTimeline(t))
        return qint64(double(t - clip->timelineStartMs) * clip->speed + double(clip->sourceStartMs));
    // The play head parks on the end of the edit after playing it through.
    if (!m_clips.isEmpty() && t == m_clips.last().timelineEndMs && !m_clips.last().isGap)
        return m_clips.last().sourceEndMs;
    return -1;
}
