#include "MediaProbe.h"

#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

const MediaProbe::Stream* MediaProbe::firstOfType(const QString& codecType) const
{
    for (const Stream& stream : streams) {
        if (stream.codecType == codecType)
            return &stream;
    }
    return nullptr;
}

MediaProbe MediaProbe::probe(const QString& path, bool countFrames)
{
    MediaProbe result;
    QStringList arguments = {QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-of"), QStringLiteral("json"),
                             QStringLiteral("-show_streams"), QStringLiteral("-show_format")};
    if (countFrames)
        arguments << QStringLiteral("-count_frames");
    arguments << path;
    QProcess process;
    process.start(QStringLiteral("ffprobe"), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    result.raw = root;
    result.duration = root.value(QStringLiteral("format")).toObject()
                          .value(QStringLiteral("duration")).toString().toDouble();
    for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = value.toObject();
        Stream stream;
        stream.raw = s;
        stream.codecType = s.value(QStringLiteral("codec_type")).toString();
        stream.codecName = s.value(QStringLiteral("codec_name")).toString();
        stream.profile = s.value(QStringLiteral("profile")).toString();
        stream.width = s.value(QStringLiteral("width")).toInt();
        stream.height = s.value(QStringLiteral("height")).toInt();
        stream.pixelFormat = s.value(QStringLiteral("pix_fmt")).toString();
        stream.frameRate = s.value(QStringLiteral("r_frame_rate")).toString();
        stream.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
        stream.channels = s.value(QStringLiteral("channels")).toInt();
        stream.duration = s.value(QStringLiteral("duration")).toString().toDouble();
        const QString counted = s.value(QStringLiteral("nb_read_frames")).toString();
        stream.frameCount = (counted.isEmpty() ? s.value(QStringLiteral("nb_frames")).toString() : counted)
                                .toLongLong();
        result.streams.append(stream);
    }
    result.ok = true;
    return result;
}
