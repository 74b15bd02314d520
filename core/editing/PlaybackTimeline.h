#pragma once

#include "editing/PlaybackClip.h"

#include <QList>

class VideoClip;

// The kept slices as a playback list, and the conversions between source time (the
// recordings), timeline time (the edit: slices at their speed, no gaps) and play time
// (the clock: like the timeline, with each cut gap present at normal speed).
class PlaybackTimeline
{
public:
    PlaybackTimeline() = default;
    explicit PlaybackTimeline(QList<PlaybackClip> clips) : m_clips(std::move(clips)) {}

    // Warns "[Preview] 播放片段为空" for an empty slice list.
    static QList<PlaybackClip> getPlaybackClips(const QList<VideoClip>& slices);

    const QList<PlaybackClip>& clips() const { return m_clips; }
    bool isEmpty() const { return m_clips.isEmpty(); }
    qint64 endPlayMs() const { return m_clips.isEmpty() ? 0 : m_clips.last().playEndMs; }

    struct Position {
        qint64 sourceMs = 0;
        qint64 playMs = 0;
    };
    // The slice holding timeline time t; both 0 when none does.
    Position fromTimeline(qint64 t) const;
    // The kept slice holding timeline time t; null when none does.
    const PlaybackClip* sliceAtTimeline(qint64 t) const;
    qint64 playToTimeline(qint64 clockMs) const;
    // The record holding the clock, slice or gap; null when none does.
    const PlaybackClip* clipAtPlay(qint64 clockMs) const;
    qint64 playToSource(qint64 clockMs) const;
    double speedAtPlay(qint64 clockMs) const;
    // -1 when the source time lies in no slice and no gap; a time in a gap gives the start
    // of the slice after it.
    qint64 sourceToTimeline(qint64 sourceMs) const;
    // The source time shown at timeline time t; the very end of the edit shows the end of the
    // last slice. -1 outside the edit.
    qint64 timelineToSource(qint64 t) const;

private:
    QList<PlaybackClip> m_clips;
};
