#pragma once

#include <QString>

// One cue as read from an SRT file.
struct SubtitleEntry {
    int index = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text; // lines trimmed, joined with LF
};
