/*
 * Builds the whole file in memory and then replaces the target in one call. encode() walks the
 * cues once and, before each, puts in the foreign blocks that belong there, so these must come
 * sorted by beforeCue.
 */
#include "subtitles/SrtWriter.h"

#include "project/AtomicFileWriter.h"

#include <QStringList>

QString SrtWriter::formatTimecode(qint64 ms)
{
    // For example, 3723004 ms gives 01:02:03,004.
    ms = qBound<qint64>(0, ms, kMaxMs);
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg((ms % 3600000) / 60000, 2, 10, QLatin1Char('0'))
        .arg((ms % 60000) / 1000, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString SrtWriter::normalizedText(const QString& text)
{
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString& line : unified.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // An empty line ends a cue in SRT, so one inside the text would cut it short.
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray SrtWriter::encode(const QList<SubtitleEntry>& cues, const QList<SrtForeignBlock>& foreign)
{
    QString out;
    int number = 0;
    qsizetype nextForeign = 0;
    const auto writeForeign = [&](qsizetype beforeCue) {
        for (; nextForeign < foreign.size() && foreign[nextForeign].beforeCue <= beforeCue; ++nextForeign)
            out += foreign[nextForeign].text + QLatin1String("\n\n");
    };
    for (qsizetype i = 0; i < cues.size(); ++i) {
        // Runs before the empty-text test, so blocks in front of a skipped cue are still written.
        // beforeCue counts list positions, not printed numbers.
        writeForeign(i);
        const SubtitleEntry& cue = cues[i];
        const QString text = normalizedText(cue.text);
        if (text.isEmpty())
            continue;
        const qint64 start = qBound<qint64>(0, cue.startMs, kMaxMs);
        // Counts written cues only: if the second of three has no text, the third is numbered 2.
        out += QString::number(++number) + QLatin1Char('\n');
        out += formatTimecode(start) + QLatin1String(" --> ") + formatTimecode(qMax(cue.endMs, start))
            + QLatin1Char('\n');
        out += text + QLatin1String("\n\n");
    }
    // Blocks after the last of three cues carry 3, while the loop got only to 2; this larger index
    // lets them out.
    writeForeign(cues.size() + foreign.size() + 1);
    return out.toUtf8();
}

bool SrtWriter::write(const QString& path, const QList<SubtitleEntry>& cues, const QList<SrtForeignBlock>& foreign)
{
    return AtomicFileWriter::write(path, encode(cues, foreign)) == AtomicFileWriter::Result::Written;
}
