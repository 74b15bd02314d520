#pragma once

#include "subtitles/SubtitleEntry.h"

#include <QList>
#include <QString>

// The one SRT layout both the transcription result and the edited cue list are written in:
// UTF-8 without BOM, LF line ends, a numbered block per cue and an empty line after each.
// Texts are stored as the reader will give them back (lines trimmed, blank lines and CRs
// dropped), and cues left without text are not written, so a written file reads back to the
// same cues and writes again to the same bytes.
class SrtWriter
{
public:
    SrtWriter() = delete;

    // "HH:MM:SS,mmm"; more hour digits when needed; negative times count as 0.
    static QString formatTimecode(qint64 ms);
    // The text as a reader returns it.
    static QString normalizedText(const QString& text);
    static QByteArray encode(const QList<SubtitleEntry>& cues);
    // Replaces the file as a whole; false when it could not be written completely.
    static bool write(const QString& path, const QList<SubtitleEntry>& cues);
};
