/*
 * Turns SRT text into cues with a line-by-line state machine and keeps the text that went into no
 * cue. loadFromFile checks the size, decodes UTF-8 and hands the string to parseFromString, which
 * unifies line ends and then expects a number, a time line and text in turn. A finished cue marks
 * its lines in cueOfLine, and a second pass gathers the unmarked lines into foreign blocks tied to
 * the cue that follows them. A run without cues returns false, though it may still have collected
 * foreign blocks.
 */
#include "subtitles/SubtitleParser.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QStringConverter>

namespace {

// Hours take up to nine digits so that any time the writer produces reads back.
const QRegularExpression& cueTimePattern()
{
    // Not anchored, so text before or after the two times does not prevent a match. Comma and dot
    // both separate the milliseconds.
    static const QRegularExpression pattern(QStringLiteral(
        "(\\d{1,9}:\\d{2}:\\d{2}[,\\.]\\d{3})\\s*-->\\s*(\\d{1,9}:\\d{2}:\\d{2}[,\\.]\\d{3})"));
    return pattern;
}

const QRegularExpression& timecodePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(\\d{1,9}):(\\d{2}):(\\d{2})[,\\.](\\d{3})"));
    return pattern;
}

// A positive decimal cue number within the int range, digits only.
int cueNumber(const QString& line)
{
    if (line.isEmpty() || line.size() > 10)
        return 0;
    // toInt alone would accept a sign, so "+5" has to be refused here. Ten digits can still
    // overflow: "2147483648" passes this loop and is turned down by ok.
    for (QChar c : line) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const int number = line.toInt(&ok);
    return ok && number > 0 ? number : 0;
}

enum class State { ExpectNumber, ExpectTimes, ReadText };

} // namespace

bool SubtitleParser::loadFromFile(const QString& path)
{
    m_entries.clear();
    m_foreign.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("无法打开字幕文件: %1").arg(path);
        qWarning().noquote() << m_error;
        return false;
    }
    // Checked before readAll, so an oversized file is never brought into memory; a file of exactly
    // the limit is still read.
    if (file.size() > kMaxFileBytes) {
        m_error = QStringLiteral("字幕文件过大: %1 (%2 字节)").arg(path).arg(file.size());
        qWarning().noquote() << m_error;
        return false;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString content = decoder.decode(file.readAll());
    return parseFromString(content);
}

bool SubtitleParser::parseFromString(const QString& input)
{
    m_entries.clear();
    m_foreign.clear();
    m_error.clear();
    QString content = input;
    // A byte order mark left in place would stick to the first line, and "1" would no longer be
    // recognised as a cue number.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    if (content.isEmpty()) {
        m_error = QStringLiteral("字幕内容为空");
        return false;
    }
    // The pairs must go first: replacing single \r first would make two breaks of each \r\n, and
    // the blank line after a cue number would stand where the time line is expected.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = content.split(QLatin1Char('\n'));

    // The cue each line went into (-1: none), so that the rest can be kept as foreign blocks.
    QList<int> cueOfLine(lines.size(), -1);
    State state = State::ExpectNumber;
    SubtitleEntry cue;
    QStringList textLines;
    qsizetype cueFirstLine = 0;
    // Marks the lines from the number line to lastLine with the index the cue is about to get,
    // hence before the append.
    const auto keepCue = [&](qsizetype lastLine) {
        cue.text = textLines.join(QLatin1Char('\n'));
        for (qsizetype j = cueFirstLine; j <= lastLine; ++j)
            cueOfLine[j] = int(m_entries.size());
        m_entries.append(cue);
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const qsizetype lineNumber = i + 1;
        switch (state) {
        case State::ExpectNumber:
            if (const int number = cueNumber(line)) {
                cue = SubtitleEntry{number, 0, 0, {}};
                cueFirstLine = i;
                state = State::ExpectTimes;
            }
            break;
        case State::ExpectTimes: {
            const QRegularExpressionMatch match = cueTimePattern().match(line);
            if (!match.hasMatch()) {
                qWarning().noquote() << "期望时间码但未找到，行:" << lineNumber << "内容:" << line;
                state = State::ExpectNumber;
                break;
            }
            const qint64 start = parseTimecode(match.captured(1));
            const qint64 end = parseTimecode(match.captured(2));
            if (start < 0 || end < 0) {
                qWarning().noquote() << "字幕时间码解析失败，行:" << lineNumber;
                state = State::ExpectNumber;
                break;
            }
            // Equal times pass, so a cue of zero length is kept.
            if (end < start) {
                qWarning().noquote() << "字幕结束时间早于开始时间，已跳过，行:" << lineNumber;
                state = State::ExpectNumber;
                break;
            }
            cue.startMs = start;
            cue.endMs = end;
            textLines.clear();
            state = State::ReadText;
            break;
        }
        case State::ReadText:
            if (!line.isEmpty()) {
                textLines.append(line);
                break;
            }
            // A cue without text is dropped; its number and time lines stay unmarked and end up in
            // a foreign block.
            if (!textLines.isEmpty())
                keepCue(i - 1);
            state = State::ExpectNumber;
            break;
        }
    }
    // The last cue may end with the input instead of a blank line.
    if (state == State::ReadText && !textLines.isEmpty())
        keepCue(lines.size() - 1);

    // Runs of lines outside every cue, without the blank lines around them.
    QStringList run;
    // Stores the collected run in front of cue beforeCue and empties it. For lines "", "NOTE", ""
    // between cues 0 and 1 it stores "NOTE" with index 1; for a run of blank lines it stores
    // nothing.
    const auto keepRun = [&](int beforeCue) {
        while (!run.isEmpty() && run.first().trimmed().isEmpty())
            run.removeFirst();
        while (!run.isEmpty() && run.last().trimmed().isEmpty())
            run.removeLast();
        if (!run.isEmpty())
            m_foreign.append(SrtForeignBlock{beforeCue, run.join(QLatin1Char('\n'))});
        run.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (cueOfLine[i] < 0)
            run.append(lines.at(i));
        else
            keepRun(cueOfLine[i]);
    }
    // Text after the last cue gets the cue count as its index, one past the last cue.
    keepRun(int(m_entries.size()));

    qDebug().noquote() << "SRT 解析完成，共" << m_entries.size() << "条字幕";
    if (m_entries.isEmpty()) {
        m_error = QStringLiteral("未能解析出任何字幕条目");
        return false;
    }
    return true;
}

// For "01:02:03,450" this adds 3600000 + 120000 + 3000 + 450 = 3723450.
qint64 SubtitleParser::parseTimecode(const QString& text) const
{
    const QRegularExpressionMatch match = timecodePattern().match(text);
    if (!match.hasMatch())
        return -1;
    return match.captured(1).toLongLong() * 3600000 + match.captured(2).toLongLong() * 60000
        + match.captured(3).toLongLong() * 1000 + match.captured(4).toLongLong();
}
