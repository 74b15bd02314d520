/*
 * Turns a finished track into the bytes of one file, binary or JSON, and stores them in one step.
 * write() settles the file name and picks the form, and both forms build their whole content in
 * memory before replaceFile() hands it to AtomicFileWriter. Failures pass through fail(), whose
 * message stays until the next failure. The last written path changes only after a successful
 * write(), not after a direct writeBinary() or writeJson().
 */
#include "project/MouseTrackWriter.h"

#include "project/AtomicFileWriter.h"

#include <QDataStream>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace MouseTrack {

bool MouseTrackWriter::write(const MouseTrackData& track, const QString& path, OutputFormat format)
{
    const QString suffix = extension(format);
    // For the binary form "a" becomes "a.mtrack" and "a.MTRACK" stays as it is; "a.mtrack" written
    // as JSON becomes "a.mtrack.mtrack.json".
    const QString fullPath = path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
    const bool written = format == OutputFormat_Json ? writeJson(track, fullPath, false)
                                                     : writeBinary(track, fullPath);
    if (written)
        m_lastWrittenPath = fullPath;
    return written;
}

QString MouseTrackWriter::extension(OutputFormat format)
{
    return format == OutputFormat_Json ? QStringLiteral(".mtrack.json") : QStringLiteral(".mtrack");
}

bool MouseTrackWriter::writeBinary(const MouseTrackData& track, const QString& path)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // QDataStream defaults to big endian, so a reader has to set little endian as well.
        stream.setByteOrder(QDataStream::LittleEndian);
        // The track is const, so a copy of the header takes the count; it then matches the number
        // of point records that follow.
        MouseTrackHeader header = track.header;
        header.pointCount = qint32(track.points.size());
        header.writeBinary(stream);
        for (const MouseTrackPoint& point : track.points)
            point.writeBinary(stream);
    }
    if (!replaceFile(path, bytes))
        return false;
    qDebug() << "[Mouse] 轨迹已写:" << path << "点数:" << track.points.size();
    return true;
}

bool MouseTrackWriter::writeJson(const MouseTrackData& track, const QString& path, bool compact)
{
    QJsonObject object = track.header.toJson();
    QJsonArray points;
    for (const MouseTrackPoint& point : track.points)
        points.append(point.toJson());
    object.insert(QStringLiteral("points"), points);
    const QByteArray bytes = QJsonDocument(object).toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented);
    if (!replaceFile(path, bytes))
        return false;
    qDebug() << "[Mouse] JSON 已写:" << path << "with" << track.points.size() << "points" << "size:"
             << bytes.size() << "bytes";
    return true;
}

int MouseTrackWriter::writeMultiple(const QMap<int, MouseTrackData*>& tracks, const QString& basePath,
                                    OutputFormat format)
{
    int written = 0;
    for (auto it = tracks.cbegin(); it != tracks.cend(); ++it) {
        // A missing or empty track is no failure but does not count either: three tracks with one
        // empty give at most 2.
        if (!it.value() || it.value()->points.isEmpty()) {
            qDebug() << "[Mouse] 跳过空轨道 屏幕:" << it.key();
            continue;
        }
        if (write(*it.value(), QStringLiteral("%1_screen%2").arg(basePath).arg(it.key()), format))
            ++written;
    }
    qDebug() << "[Mouse] 已写" << written << "/" << tracks.size() << "轨";
    return written;
}

// The old file is replaced only when everything reached the disk.
bool MouseTrackWriter::replaceFile(const QString& path, const QByteArray& bytes)
{
    QString reason;
    switch (AtomicFileWriter::write(path, bytes, &reason)) {
    case AtomicFileWriter::Result::Written:
        return true;
    case AtomicFileWriter::Result::OpenFailed:
        return fail(QStringLiteral("Cannot open file for writing: %1").arg(reason));
    case AtomicFileWriter::Result::WriteFailed:
        break;
    }
    return fail(QStringLiteral("Failed to write all data: %1").arg(reason));
}

// Returns false so that callers can record the reason and leave in one statement.
bool MouseTrackWriter::fail(const QString& message)
{
    m_errorString = message;
    qWarning() << "[Mouse] 写入失败:" << message;
    return false;
}

} // namespace MouseTrack
