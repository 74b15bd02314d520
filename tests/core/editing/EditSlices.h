#pragma once

#include "project/VideoClip.h"

#include <QList>

// Slices of an edit, as the project's slice list holds them.
namespace EditSlices {

inline VideoClip slice(qint64 startMs, qint64 endMs, double speed = 1.0)
{
    VideoClip clip;
    clip.setStartMs(startMs);
    clip.setEndMs(endMs);
    clip.setSpeed(speed);
    return clip;
}

// Any list of records with startMs, endMs and speed fields.
template <typename List>
QList<VideoClip> slicesOf(const List& spans)
{
    QList<VideoClip> slices;
    for (const auto& span : spans)
        slices.append(slice(span.startMs, span.endMs, span.speed));
    return slices;
}

} // namespace EditSlices
