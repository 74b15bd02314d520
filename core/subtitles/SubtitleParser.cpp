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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("无法打开字幕文件: %1").arg(path);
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
    m_error.clear();
    QString content = input;
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    if (content.isEmpty()) {
        m_error = QStringLiteral("字幕内容为空");
        return false;
    }
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = content.split(QLatin1Char('\n'));

    State state = State::ExpectNumber;
    SubtitleEntry cue;
    QStringList textLines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const qsizetype lineNumber = i + 1;
        switch (state) {
        case State::ExpectNumber:
            if (const int number = cueNumber(line)) {
                cue = SubtitleEntry{number, 0, 0, {}};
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
            if (!textLines.isEmpty()) {
                cue.text = textLines.join(QLatin1Char('\n'));
                m_entries.append(cue);
            }
            state = State::ExpectNumber;
            break;
        }
    }
    if (state == State::ReadText && !textLines.isEmpty()) {
        cue.text = textLines.join(QLatin1Char('\n'));
        m_entries.append(cue);
    }

    qDebug().noquote() << "SRT 解析完成，共" << m_entries.size() << "条字幕";
    if (m_entries.isEmpty()) {
        m_error = QStringLiteral("未能解析出任何字幕条目");
        return false;
    }
    return true;
}

qint64 SubtitleParser::parseTimecode(const QString& text) const
{
    const QRegularExpressionMatch match = timecodePattern().match(text);
    if (!match.hasMatch())
        return -1;
    return match.captured(1).toLongLong() * 3600000 + match.captured(2).toLongLong() * 60000
        + match.captured(3).toLongLong() * 1000 + match.captured(4).toLongLong();
}
