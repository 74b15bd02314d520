#pragma once

#include "subtitles/SrtForeignBlock.h"
#include "subtitles/SubtitleEntry.h"

#include <QList>
#include <QString>

// Reads SRT text: skips malformed blocks with a warning and keeps every cue that has a
// number, a time line whose end is not before its start, and at least one text line. What it
// skips is kept as foreign blocks, for a writer to put back.
class SubtitleParser
{
public:
    // Larger caption files are refused: reading takes several times their size in memory.
    static constexpr qint64 kMaxFileBytes = 50 * 1024 * 1024;

    bool loadFromFile(const QString& path);
    bool parseFromString(const QString& content);
    // Milliseconds of the first timecode in the text; -1 when there is none.
    qint64 parseTimecode(const QString& text) const;

    const QList<SubtitleEntry>& entries() const { return m_entries; }
    const QList<SrtForeignBlock>& foreignBlocks() const { return m_foreign; }
    QString errorString() const { return m_error; }

private:
    QList<SubtitleEntry> m_entries;
    QList<SrtForeignBlock> m_foreign;
    QString m_error;
};
