#pragma once

#include "subtitles/SrtForeignBlock.h"
#include "subtitles/SubtitleEntry.h"

#include <QList>
#include <QString>

// The one SRT layout both the transcription result and the edited cue list are written in:
// UTF-8 without BOM, LF line ends, a numbered block per cue and an empty line after each.
// Texts are stored as the reader will give them back (lines trimmed, blank lines and CRs
// dropped), and cues left without text are not written, so a written file reads back to the
// same cues and writes again to the same bytes. Foreign blocks (what a reader skipped) are
// written back as they were, where they stood among the cues. Times are clamped to what the
// reader takes: at most nine hour digits, and an end never before its start.
class SrtWriter
{
public:
    SrtWriter() = delete;

    // The latest time the reader takes: 999999999:59:59,999.
    static constexpr qint64 kMaxMs = 999999999LL * 3600000 + 3599999;

    // "HH:MM:SS,mmm"; more hour digits when needed (nine at most); negative times count as 0.
    static QString formatTimecode(qint64 ms);
    // The text as a reader returns it.
    static QString normalizedText(const QString& text);
    static QByteArray encode(const QList<SubtitleEntry>& cues, const QList<SrtForeignBlock>& foreign = {});
    // Replaces the file as a whole (a link at the path is replaced, not written through);
    // false when it could not be written completely.
    static bool write(const QString& path, const QList<SubtitleEntry>& cues,
                      const QList<SrtForeignBlock>& foreign = {});
};
