#include "subtitles/SrtWriter.h"

#include <QSaveFile>
#include <QStringList>

QString SrtWriter::formatTimecode(qint64 ms)
{
    ms = qMax<qint64>(ms, 0);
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
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray SrtWriter::encode(const QList<SubtitleEntry>& cues)
{
    QString out;
    int number = 0;
    for (const SubtitleEntry& cue : cues) {
        const QString text = normalizedText(cue.text);
        if (text.isEmpty())
            continue;
        out += QString::number(++number) + QLatin1Char('\n');
        out += formatTimecode(cue.startMs) + QLatin1String(" --> ") + formatTimecode(cue.endMs)
            + QLatin1Char('\n');
        out += text + QLatin1String("\n\n");
    }
    return out.toUtf8();
}

bool SrtWriter::write(const QString& path, const QList<SubtitleEntry>& cues)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = encode(cues);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
