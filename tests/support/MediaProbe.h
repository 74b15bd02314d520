#pragma once

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QList>
#include <QSize>
#include <QString>

// What ffprobe reads from a media file.
struct MediaProbe
{
    struct Stream
    {
        QString codecType; // "video", "audio"
        QString codecName;
        QString profile;
        int width = 0;
        int height = 0;
        QString pixelFormat;
        QString frameRate; // r_frame_rate, e.g. "30/1"
        int sampleRate = 0;
        int channels = 0;
        double duration = 0;
        qint64 frameCount = 0; // nb_read_frames when counted, else nb_frames
        QJsonObject raw;
    };

    bool ok = false;
    double duration = 0; // container duration in seconds
    QList<Stream> streams;
    QJsonObject raw;

    const Stream* firstOfType(const QString& codecType) const;

    // countFrames decodes the whole file to count frames exactly (slower).
    static MediaProbe probe(const QString& path, bool countFrames = false);
    // The packets of one stream ("v:0", "a:0") as ffprobe lists them (pts_time, flags, …).
    static QList<QJsonObject> packets(const QString& path, const QString& stream = QStringLiteral("v:0"));
    // A fragmented MP4 that was finished ends with its random-access index ('mfra'), which
    // makes it seekable; one whose writer died has none.
    static bool hasFragmentIndex(const QString& path);
    // The decoded sound of the first audio stream as 32-bit float samples at its own rate,
    // channels interleaved; empty when it cannot be decoded.
    static QList<float> decodeAudio(const QString& path, int* channels = nullptr);
    // One decoded picture of the first video stream as RGB (3 bytes a pixel, full range);
    // empty when there is no such frame.
    static QByteArray decodeVideoFrame(const QString& path, int frameIndex, QSize* size);
    // One area of every decoded picture of the first video stream (RGB888), in decoding order;
    // empty when the file cannot be decoded.
    static QList<QImage> decodeAreaPictures(const QString& path, const QRect& area);
    // The mean colour of one area in every decoded picture of the first video stream, in
    // decoding order; empty when the file cannot be decoded.
    static QList<QColor> decodeAreaColours(const QString& path, const QRect& area);
};
