/*
 * Runs ffprobe and ffmpeg as child processes and turns their standard output into stream facts,
 * packets, samples and pictures. Raw output carries no header, so decodeAudio and decodeVideoFrame
 * first call probe for the channel count or picture size, while the area functions take the size
 * from the caller's rectangle. Each run blocks the caller for up to two minutes, and a failed one
 * gives an empty result.
 */
#include "MediaProbe.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QProcess>

#include <cstring>

// The pointer leads into this object's own list, so it must not outlive the MediaProbe; null when
// no stream has that type.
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
    // Makes ffprobe decode the whole file to fill nb_read_frames, which takes far longer than
    // reading the headers.
    if (countFrames)
        arguments << QStringLiteral("-count_frames");
    arguments << path;
    QProcess process;
    process.start(QStringLiteral("ffprobe"), arguments);
    // Also false when ffprobe could not be started; the result then goes back before ok is set.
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
        // Kept as ffprobe's fraction, such as "30/1".
        stream.frameRate = s.value(QStringLiteral("r_frame_rate")).toString();
        stream.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
        stream.channels = s.value(QStringLiteral("channels")).toInt();
        stream.duration = s.value(QStringLiteral("duration")).toString().toDouble();
        const QString counted = s.value(QStringLiteral("nb_read_frames")).toString();
        // The decoded count wins over the number the container states; with neither, the empty
        // text converts to 0.
        stream.frameCount = (counted.isEmpty() ? s.value(QStringLiteral("nb_frames")).toString() : counted)
                                .toLongLong();
        result.streams.append(stream);
    }
    result.ok = true;
    return result;
}

// The stream is an ffprobe specifier such as "v:0". An empty list can mean a failed run as well as
// a stream without packets.
QList<QJsonObject> MediaProbe::packets(const QString& path, const QString& stream)
{
    QList<QJsonObject> result;
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
                   QStringLiteral("-select_streams"), stream, QStringLiteral("-show_packets"), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    for (const QJsonValue& value : root.value(QStringLiteral("packets")).toArray())
        result.append(value.toObject());
    return result;
}

QList<float> MediaProbe::decodeAudio(const QString& path, int* channels)
{
    // Has to stay a named variable, because audio points into it until the end of the function.
    const MediaProbe info = probe(path);
    const Stream* audio = info.firstOfType(QStringLiteral("audio"));
    if (!audio || audio->channels < 1)
        return {};
    QProcess process;
    // No rate or channel option is given, so the samples keep the track's own rate and come
    // interleaved.
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                   QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-f"), QStringLiteral("f32le"),
                   QStringLiteral("-acodec"), QStringLiteral("pcm_f32le"), QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    const QByteArray bytes = process.readAllStandardOutput();
    // The division drops an incomplete last sample: 8002 bytes give 2000 floats, which is 1000
    // frames in stereo.
    QList<float> samples(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(samples.data(), bytes.constData(), std::size_t(samples.size()) * sizeof(float));
    if (channels)
        *channels = audio->channels;
    return samples;
}

QByteArray MediaProbe::decodeVideoFrame(const QString& path, int frameIndex, QSize* size)
{
    const MediaProbe info = probe(path);
    const Stream* video = info.firstOfType(QStringLiteral("video"));
    if (!video || video->width < 1 || video->height < 1)
        return {};
    QProcess process;
    // The frame index counts from 0. The backslash reaches ffmpeg, where a bare comma would end
    // the select filter and start another.
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                   QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(frameIndex),
                   QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                   QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    const QByteArray bytes = process.readAllStandardOutput();
    // An index past the last frame yields no bytes and is caught here; a 320x240 picture must give
    // exactly 230400.
    if (bytes.size() != qsizetype(video->width) * video->height * 3)
        return {};
    if (size)
        *size = QSize(video->width, video->height);
    return bytes;
}

QList<QImage> MediaProbe::decodeAreaPictures(const QString& path, const QRect& area)
{
    QProcess process;
    // The crop filter wants width and height before x and y. Passthrough keeps ffmpeg from
    // repeating or dropping frames to even out the rate, so pictures match decoded frames one to
    // one.
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-vf"),
                   QStringLiteral("crop=%1:%2:%3:%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
                   QStringLiteral("-vsync"), QStringLiteral("passthrough"), QStringLiteral("-f"),
                   QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    const QByteArray bytes = process.readAllStandardOutput();
    const qsizetype frameBytes = qsizetype(area.width()) * area.height() * 3;
    QList<QImage> pictures;
    // An empty area has frameBytes 0 and would never advance, hence the first test. An incomplete
    // last frame is left out: at 10x4 a frame is 120 bytes, so 250 bytes give two pictures.
    for (qsizetype offset = 0; frameBytes > 0 && offset + frameBytes <= bytes.size(); offset += frameBytes) {
        // The stride is passed because ffmpeg packs rows tightly, while QImage would assume rows
        // aligned to 4 bytes: 30 against 32 for a width of 10.
        const QImage view(reinterpret_cast<const uchar*>(bytes.constData() + offset), area.width(), area.height(),
                          area.width() * 3, QImage::Format_RGB888);
        // The view only borrows the bytes, which go when this function returns, so each picture
        // needs its own copy.
        pictures.append(view.copy());
    }
    return pictures;
}

// Gives the mean colour of the area for each frame, in frame order.
QList<QColor> MediaProbe::decodeAreaColours(const QString& path, const QRect& area)
{
    QList<QColor> colours;
    for (const QImage& picture : decodeAreaPictures(path, area)) {
        qint64 sum[3] = {0, 0, 0};
        for (int y = 0; y < picture.height(); ++y) {
            // Rows are fetched one by one because the copied picture may pad them. Within a row, i
            // % 3 picks the channel: bytes 0, 3, 6 are red.
            const uchar* row = picture.constScanLine(y);
            for (int i = 0; i < picture.width() * 3; ++i)
                sum[i % 3] += row[i];
        }
        // Not zero here, since an empty area yields no pictures. The means below are rounded down.
        const qint64 pixels = qint64(picture.width()) * picture.height();
        colours.append(QColor(int(sum[0] / pixels), int(sum[1] / pixels), int(sum[2] / pixels)));
    }
    return colours;
}

bool MediaProbe::hasFragmentIndex(const QString& path)
{
    // The index ends with its 16-byte 'mfro' box.
    QFile file(path);
    // The size test comes before the seek, which would otherwise get a negative position for a
    // tiny file.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16))
        return false;
    // A box starts with a 4-byte size followed by its 4-byte type, so the name sits at bytes 4 to
    // 7.
    return file.read(16).mid(4, 4) == "mfro";
}
