#pragma once

#include "subtitles/SubtitleEntry.h"

#include <QList>
#include <QString>

// Reads SRT text: skips malformed blocks with a warning and keeps every cue that has a
// number, a time line and at least one text line.
class SubtitleParser
{
public:
    bool loadFromFile(const QString& path);
    bool parseFromString(const QString& content);
    // Milliseconds of the first timecode in the text; -1 when there is none.
    qint64 parseTimecode(const QString& text) const;

    const QList<SubtitleEntry>& entries() const { return m_entries; }
    QString errorString() const { return m_error; }

private:
    QList<SubtitleEntry> m_entries;
    QString m_error;
};
