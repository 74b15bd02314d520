/*
 * Decodes the start of a video until one picture comes out, converts it to RGBA, crops and shrinks
 * it and stores it as a JPEG; a second step enters the picture's path in the saved project file.
 * The FFmpeg objects sit in owning pointers or the scaler class, so each early return frees what
 * was opened so far. Both public steps write through AtomicFileWriter and report failure by their
 * return value.
 */
#include "recording/RecordingThumbnail.h"

#include "project/AtomicFileWriter.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// The FFmpeg free functions used by these deleters take the address of a pointer and set it to
// null. Here that is the deleter's own parameter, which is enough because the owning pointer is
// letting go anyway.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct DecoderFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Owns a scaler that may be swapped for one matching the decoded picture.
class Scaler
{
public:
    Scaler(int width, int height, AVPixelFormat format) { reset(width, height, format); }
    ~Scaler() { sws_freeContext(m_context); }
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    bool reset(int width, int height, AVPixelFormat format)
    {
        // A file without pictures names no pixel format; swscale must not be asked for one.
        if (width < 1 || height < 1 || format == AV_PIX_FMT_NONE || !sws_isSupportedInput(format))
            return false;
        // Hands back the same context when nothing changed, otherwise frees it and makes a new
        // one. The result must therefore replace the member, as the old pointer may be gone. The
        // early return above leaves an earlier context in place, so a caller must go by the result
        // of this call and not by valid().
        m_context = sws_getCachedContext(m_context, width, height, format, width, height, AV_PIX_FMT_RGBA,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
        return m_context;
    }
    bool valid() const { return m_context; }

    // The picture at its own size; converted straight into the image's rows, so a picture
    // whose size differs from the stream's announced one cannot overrun a buffer.
    QImage toImage(const AVFrame* frame)
    {
        if (frame->width < 1 || frame->height < 1
            || !reset(frame->width, frame->height, AVPixelFormat(frame->format)))
            return {};
        // Format_RGBA8888 has the byte order of AV_PIX_FMT_RGBA, the scaler's output, so no
        // channel swap is needed.
        QImage image(frame->width, frame->height, QImage::Format_RGBA8888);
        if (image.isNull())
            return {};
        // RGBA is packed, so only the first plane is used. The stride comes from the image, which
        // may pad its rows.
        uint8_t* const rows[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(m_context, frame->data, frame->linesize, 0, frame->height, rows, strides);
        return image;
    }

private:
    SwsContext* m_context = nullptr;
};

// The first picture of the file's first video stream; null, with its warning, when none.
QImage firstFrame(const QString& videoPath)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(videoPath).constData(), nullptr, nullptr) < 0) {
        qWarning() << "[Record] 无法打开视频:" << videoPath;
        return {};
    }
    // Ownership starts only after a successful open: on failure avformat_open_input has already
    // freed the context and there is nothing to close.
    const std::unique_ptr<AVFormatContext, InputCloser> input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        qWarning() << "[Record] 无法获取视频流信息";
        return {};
    }
    int streamIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            streamIndex = int(i);
            break;
        }
    }
    if (streamIndex < 0) {
        qWarning() << "[Record] 找不到视频流";
        return {};
    }
    const AVCodecParameters* parameters = input->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        qWarning() << "[Record] 找不到解码器";
        return {};
    }
    const std::unique_ptr<AVCodecContext, DecoderFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) {
        qWarning() << "[Record] 无法复制解码器参数";
        return {};
    }
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        qWarning() << "[Record] 无法打开解码器";
        return {};
    }
    Scaler scaler(decoder->width, decoder->height, decoder->pix_fmt);
    if (!scaler.valid()) {
        qWarning() << "[Record] 无法创建格式转换上下文";
        return {};
    }
    const std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!frame || !packet) {
        qWarning() << "[Record] 无法分配帧内存";
        return {};
    }

    // Reads only up to the first picture.
    QImage image;
    // A decoder may take several packets before it gives a picture, so a failed receive just leads
    // to the next read. Packets of other streams are skipped.
    while (image.isNull()) {
        if (av_read_frame(input.get(), packet.get()) < 0) {
            // A decoder that holds pictures back for reordering hands them out only when
            // drained, so a short file may have its one picture there.
            if (avcodec_send_packet(decoder.get(), nullptr) == 0
                && avcodec_receive_frame(decoder.get(), frame.get()) == 0)
                image = scaler.toImage(frame.get());
            break;
        }
        if (packet->stream_index == streamIndex && avcodec_send_packet(decoder.get(), packet.get()) == 0
            && avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            image = scaler.toImage(frame.get());
        // Each successful read leaves a reference in the packet, which must be dropped before the
        // next read, also when the packet belonged to another stream.
        av_packet_unref(packet.get());
    }
    if (image.isNull())
        qWarning() << "[Record] 无法提取首帧";
    return image;
}

QByteArray jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Empty bytes stand for a failed encoding, which the caller checks before it writes.
    return image.save(&buffer, "JPEG", 85) ? bytes : QByteArray();
}

} // namespace

QString RecordingThumbnail::generate(const QString& videoPath, const QRect& region, const QString& folder)
{
    if (videoPath.isEmpty() || !QFileInfo::exists(videoPath)) {
        qDebug() << "[Record] 跳过缩略图 路径无效:" << videoPath;
        return {};
    }
    QImage image = firstFrame(videoPath);
    if (image.isNull())
        return {};
    // Cropping comes before shrinking because the region is applied in the pixels of the full-size
    // picture: a 1280 x 720 region is cut out first and then becomes 640 x 360.
    if (region.isValid()) {
        image = image.copy(region);
        qDebug() << "[Record] 缩略图裁剪 区域:" << region;
    }
    // Only shrinks, keeping the aspect ratio; a picture of 640 pixels or less in width stays as it
    // is.
    if (image.width() > kMaxWidth)
        image = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);

    const QString path = QDir(folder).filePath(QStringLiteral("thumbnail.jpg"));
    const QByteArray jpeg = jpegBytes(image);
    if (jpeg.isEmpty() || AtomicFileWriter::write(path, jpeg) != AtomicFileWriter::Result::Written) {
        qWarning() << "[Record] 保存缩略图失败:" << path;
        return {};
    }
    qDebug() << "[Record] 缩略图已保存:" << path;
    return path;
}

bool RecordingThumbnail::writeIntoProject(const QString& projectPath, const QString& thumbnailPath)
{
    QFile file(projectPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (document.isNull() || !document.isObject())
        return false;
    QJsonObject project = document.object();
    // Replaces the value when the key is there already, so a repeated call leaves one entry.
    project.insert(QStringLiteral("thumbnailPath"), thumbnailPath);
    if (AtomicFileWriter::write(projectPath, QJsonDocument(project).toJson(QJsonDocument::Indented))
        != AtomicFileWriter::Result::Written)
        return false;
    qDebug() << "[Record] 缩略图路径已写入元数据";
    return true;
}
