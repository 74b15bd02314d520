/*
 * Builds the whole subtitle text in memory and hands it to AtomicFileWriter in one piece, as
 * UTF-8. Both formats share one loop and differ in the header, the cue numbers and the decimal
 * sign of the times.
 */
#include "TranscriptWriter.h"

#include "project/AtomicFileWriter.h"

#include <QDebug>
#include <QTextStream>

// Each field is the remainder of the next larger unit: 3723004 ms is 1 h, 2 min, 3 s and 4 ms,
// which gives 01:02:03,004 for SRT.
QString TranscriptWriter::formatTime(qint64 ms, Format format)
{
    const QChar zero(u'0');
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(ms / 3600000, 2, 10, zero)
        .arg((ms % 3600000) / 60000, 2, 10, zero)
        .arg((ms % 60000) / 1000, 2, 10, zero)
        .arg(QChar(format == Format::Srt ? u',' : u'.'))
        .arg(ms % 1000, 3, 10, zero);
}

bool TranscriptWriter::write(const TranscriptResult& result, const QString& path, Format format)
{
    const bool srt = format == Format::Srt;
    QString text;
    {
        QTextStream out(&text);
        if (!srt)
            out << "WEBVTT\n\n";
        int number = 0;
        for (const TranscriptSegment& segment : result.segments) {
            // SRT numbers its cues from 1; the WebVTT cues are written without a number.
            if (srt)
                out << ++number << '\n';
            out << formatTime(segment.startMs, format) << " --> " << formatTime(segment.endMs, format) << '\n'
                << segment.text << "\n\n";
        }
    }
    // A link at the path (out.srt of a received project) is replaced, never written through.
    QString error;
    switch (AtomicFileWriter::write(path, text.toUtf8(), &error)) {
    case AtomicFileWriter::Result::OpenFailed:
        qWarning().noquote() << (srt ? "无法创建 SRT 文件:" : "无法创建 VTT 文件:") << path;
        return false;
    case AtomicFileWriter::Result::WriteFailed:
        qWarning().noquote() << (srt ? "无法写入 SRT 文件:" : "无法写入 VTT 文件:") << path << error;
        return false;
    case AtomicFileWriter::Result::Written:
        break;
    }
    qDebug().noquote() << (srt ? "SRT 文件已保存:" : "VTT 文件已保存:") << path;
    return true;
}
