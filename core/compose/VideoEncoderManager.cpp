/*
 * Encodes composed pictures as H.264 in software and writes the packets to a container context
 * supplied by the caller. The order is initialize, createVideoStream, the encode calls, flush,
 * then cleanup; the container's header has to be written after the stream exists and before the
 * first picture. Images and YUV buffers take separate routes that meet in sendFrame, which passes
 * finished packets to the muxer through receivePackets. Failures mostly go through fail, which
 * keeps the text in m_lastError.
 */
#include "compose/VideoEncoderManager.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUCompositor.h"
#include "compose/GPUFrame.h"
#include "recording/MediaFileWriter.h"

#include <QDebug>
#include <QThread>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

namespace {

// FFmpeg calls this when the last reference to the wrapped buffer goes, which balances the retain
// in encodeYuvFrame. The data pointer is ignored because the memory belongs to the PixelBuffer.
void releasePixelBuffer(void* buffer, uint8_t*)
{
    static_cast<PixelBuffer*>(buffer)->release();
}

} // namespace

VideoEncoderManager::~VideoEncoderManager()
{
    cleanup();
}

// A lower CRF means better quality and a larger file. Quality 1 and any value outside 0 to 3 get
// 18.
int VideoEncoderManager::crfForQuality(int quality)
{
    switch (quality) {
    case 0:
        return 14;
    case 2:
        return 23;
    case 3:
        return 28;
    default:
        return 18;
    }
}

// A 32-thread machine gets 16 threads, and a reported count below 1 becomes 1.
int VideoEncoderManager::threadCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, 16);
}

// Returns false so that callers can record the text and leave in one statement. A later failure
// overwrites the earlier text.
bool VideoEncoderManager::fail(const QString& text)
{
    m_lastError = text;
    return false;
}

// receivePackets needs this packet, so this has to succeed before the first picture is encoded.
// Calling it again keeps the existing packet.
bool VideoEncoderManager::initialize()
{
    if (!m_packet)
        m_packet = av_packet_alloc();
    return m_packet ? true : fail(QStringLiteral("无法分配数据包"));
}

bool VideoEncoderManager::createVideoStream()
{
    if (!formatContext)
        return fail(QStringLiteral("输出格式上下文未设置"));
    // 4:2:0 chroma covers 2 x 2 pixels, so both sides are rounded up to even: 1279 x 719 becomes
    // 1280 x 720. The members themselves change, and encodeYuvFrame later accepts only buffers of
    // the adjusted size.
    if (width % 2 || height % 2) {
        qWarning() << "视频尺寸不是偶数，将进行对齐:" << width << "x" << height;
        width += width % 2;
        height += height % 2;
    }
    // No hardware encoder exists on this platform: the software encoder runs from the start.
    m_hardwareActive = false;
    if (!openSoftwareEncoder())
        return false;
    m_stream = avformat_new_stream(formatContext, nullptr);
    if (!m_stream)
        return fail(QStringLiteral("无法创建视频流"));
    // Copied only after the encoder is open, because opening it fills in the extra data that the
    // container header needs.
    avcodec_parameters_from_context(m_stream->codecpar, m_codecContext);
    m_stream->time_base = m_codecContext->time_base;

    // This frame serves encodeVideoFrame only; encodeYuvFrame wraps the caller's buffer instead.
    m_frame = av_frame_alloc();
    if (!m_frame)
        return fail(QStringLiteral("编码器未正确初始化"));
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = width;
    m_frame->height = height;
    if (av_frame_get_buffer(m_frame, 0) < 0)
        return fail(QStringLiteral("编码器未正确初始化"));
    return true;
}

bool VideoEncoderManager::openSoftwareEncoder()
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        return fail(QStringLiteral("找不到 H.264 编码器"));
    m_codecContext = avcodec_alloc_context3(codec);
    if (!m_codecContext)
        return fail(QStringLiteral("无法打开视频编码器"));
    AVCodecContext* c = m_codecContext;
    c->width = width;
    c->height = height;
    // One tick is one frame, so pts is a frame number: at 30 fps, pts 45 stands for 1.5 s.
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    // Keyframes are at most one second apart, which limits how far a player has to decode after a
    // seek. Without B-frames, packets leave in display order.
    c->gop_size = fps;
    c->max_b_frames = 0;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->profile = FF_PROFILE_H264_HIGH;
    // The pictures are converted as limited-range BT.709; the tags say so.
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    // Containers with this flag keep the codec's parameter sets in their header instead of in the
    // stream. The encoder has to know this before it opens.
    if (formatContext->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    const int crf = crfForQuality(quality);
    const QByteArray threads = QByteArray::number(threadCount());
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "slow", 0);
    av_dict_set(&options, "tune", "film", 0);
    // av_dict_set copies the text, so the temporary byte array may go at the end of the statement.
    av_dict_set(&options, "crf", QByteArray::number(crf).constData(), 0);
    av_dict_set(&options, "threads", threads.constData(), 0);
    qInfo().noquote() << "[Encoder] 软件编码器:" << codec->name << "quality=" << quality << "CRF=" << crf
                      << "preset=slow 线程=" << threads;
    // avcodec_open2 removes the options it used and leaves the others in the dictionary, which is
    // what the loop below reports.
    const int result = avcodec_open2(c, codec, &options);
    for (const AVDictionaryEntry* e = nullptr; (e = av_dict_get(options, "", e, AV_DICT_IGNORE_SUFFIX));)
        qWarning().noquote() << "[Encoder] 软件编码器拒绝了参数，quality 将不生效:" << e->key << "=" << e->value;
    av_dict_free(&options);
    if (result < 0) {
        // Freeing also nulls the member, so the null checks in flush and the encode methods see
        // that no encoder is open.
        avcodec_free_context(&m_codecContext);
        return fail(QStringLiteral("无法打开视频编码器"));
    }
    m_encoderType = VideoEncoderType_Software;
    qInfo().noquote() << "[Encoder] 软件编码器就绪:" << codec->name << "实际 bit_rate=" << c->bit_rate;
    return true;
}

bool VideoEncoderManager::encodeGPUFrame(GPUFrame* frame, qint64 pts)
{
    if (!frame || !frame->isValid())
        return fail(QStringLiteral("GPU帧为空"));
    if (!compositor) {
        QImage image;
        return downloadGPUFrame(frame, image) && encodeVideoFrame(image, pts);
    }
    // The compositor writes directly into an I420 buffer of the encoder's size, which spares a
    // round trip through an RGB image.
    const PixelBufferRef yuv = acquireYuvBuffer();
    if (!yuv || !compositor->convertFrameToYUV420(frame, yuv.get()))
        return fail(QStringLiteral("GPU 帧无法转换为 YUV"));
    return encodeYuvFrame(yuv.get(), pts);
}

// The size is final only after createVideoStream has rounded it, so buffers should be taken after
// that call.
PixelBufferRef VideoEncoderManager::acquireYuvBuffer()
{
    return m_yuvPool.acquire(PixelBuffer::Format::I420, width, height);
}

bool VideoEncoderManager::encodeVideoFrameHW(GPUFrame*, qint64)
{
    qWarning() << "硬件编码条件不满足";
    return false;
}

bool VideoEncoderManager::downloadGPUFrame(GPUFrame* frame, QImage& image)
{
    if (!frame || !frame->isValid())
        return fail(QStringLiteral("GPU帧为空"));
    if (!compositor || !compositor->downloadFrameToQImage(frame, image))
        return fail(QStringLiteral("GPU 帧没有 CVPixelBuffer"));
    return true;
}

bool VideoEncoderManager::encodeVideoFrame(const QImage& image, qint64 pts)
{
    if (image.isNull())
        return fail(QStringLiteral("尝试编码空帧"));
    if (!m_frame || !m_codecContext)
        return fail(QStringLiteral("编码器未正确初始化"));
    // The encoder may still hold a reference to the picture sent before. This gives the frame its
    // own memory in that case, so that picture is not overwritten.
    if (av_frame_make_writable(m_frame) < 0)
        return fail(QStringLiteral("编码器未正确初始化"));
    // These three formats share one 32-bit layout, stored as B, G, R, A on little-endian machines,
    // so they need no conversion; the copy then only shares the pixels.
    const QImage bgra = (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                         || image.format() == QImage::Format_ARGB32_Premultiplied)
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    if (!m_scaler.convert(bgra.constBits(), bgra.width(), bgra.height(), int(bgra.bytesPerLine()), m_frame))
        return fail(QStringLiteral("编码器未正确初始化"));
    m_frame->pts = pts;
    return sendFrame(m_frame);
}

// The buffer must be I420 and exactly the encoder's size, since nothing is scaled on this route.
bool VideoEncoderManager::encodeYuvFrame(PixelBuffer* i420, qint64 pts)
{
    if (!i420 || i420->format() != PixelBuffer::Format::I420 || i420->width() != width
        || i420->height() != height)
        return fail(QStringLiteral("尝试编码空帧"));
    if (!m_codecContext)
        return fail(QStringLiteral("编码器未正确初始化"));
    // The frame points into the buffer and holds a reference to it; x264 copies the picture
    // into its own frames while it is sent.
    AVFrame* picture = av_frame_alloc();
    if (!picture)
        return fail(QStringLiteral("编码器未正确初始化"));
    // The reference is taken on behalf of the FFmpeg buffer. If av_buffer_create fails, its
    // callback does not run, so the reference is given back by hand.
    i420->retain();
    picture->buf[0] = av_buffer_create(i420->planeData(0), i420->allocatedSize(), releasePixelBuffer, i420,
                                       AV_BUFFER_FLAG_READONLY);
    if (!picture->buf[0]) {
        i420->release();
        av_frame_free(&picture);
        return fail(QStringLiteral("编码器未正确初始化"));
    }
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    for (int plane = 0; plane < 3; ++plane) {
        picture->data[plane] = i420->planeData(plane);
        picture->linesize[plane] = i420->planeStride(plane);
    }
    picture->color_range = AVCOL_RANGE_MPEG;
    picture->colorspace = AVCOL_SPC_BT709;
    picture->color_primaries = AVCOL_PRI_BT709;
    picture->color_trc = AVCOL_TRC_BT709;
    picture->pts = pts;
    const bool ok = sendFrame(picture);
    // Drops this frame's reference. The pixel buffer is released once the encoder has let go of
    // any reference of its own.
    av_frame_free(&picture);
    return ok;
}

// Draining the packets after each picture keeps the encoder's output from filling up, so it can
// accept the next one.
bool VideoEncoderManager::sendFrame(AVFrame* frame)
{
    const int result = avcodec_send_frame(m_codecContext, frame);
    if (result < 0)
        return fail(QStringLiteral("发送帧到编码器失败: %1").arg(MediaFileWriter::errorText(result)));
    return receivePackets();
}

bool VideoEncoderManager::receivePackets()
{
    for (;;) {
        const int result = avcodec_receive_packet(m_codecContext, m_packet);
        // EAGAIN means more pictures are needed before the next packet, and EOF means a flush has
        // finished; both are normal ends.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return fail(QStringLiteral("接收编码包失败: %1").arg(MediaFileWriter::errorText(result)));
        // One frame long: the muxer ends the track at the last packet's end, so without a
        // duration the last frame would be cut from the file.
        if (m_packet->duration <= 0)
            m_packet->duration = 1;
        // The muxer may pick another time base than the encoder's. From 1/30 to 1/15360, pts 2
        // becomes 1024 and duration 1 becomes 512, so the one-frame duration has to be set before
        // this step.
        av_packet_rescale_ts(m_packet, m_codecContext->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        // The muxer takes over the packet's data and may hold it back to interleave it with other
        // streams. The packet comes back blank, so the unref is harmless and the packet can be
        // reused.
        const int written = av_interleaved_write_frame(formatContext, m_packet);
        av_packet_unref(m_packet);
        if (written < 0)
            return fail(QStringLiteral("写入视频帧失败: %1").arg(MediaFileWriter::errorText(written)));
    }
}

bool VideoEncoderManager::initSoftwareEncoderFallback()
{
    return true;
}

// A null frame tells the encoder that no more pictures follow, so the delayed packets come out; no
// picture can be encoded afterwards. A repeated flush gets EOF and still succeeds, as does one
// without an open encoder.
bool VideoEncoderManager::flush()
{
    if (!m_codecContext)
        return true;
    const int result = avcodec_send_frame(m_codecContext, nullptr);
    if (result < 0 && result != AVERROR_EOF)
        qWarning().noquote() << "刷新视频编码器失败:" << result << "(" << MediaFileWriter::errorText(result) << ")";
    return receivePackets();
}

// May run more than once, as when the destructor follows an explicit call, because the free
// functions accept null. The stream belongs to formatContext, so its pointer is only forgotten;
// formatContext itself is left to its owner. The packet is gone afterwards, so initialize must run
// again before reuse.
void VideoEncoderManager::cleanup()
{
    m_scaler.reset();
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codecContext);
    m_hardwareActive = false;
    m_encoderType = VideoEncoderType_Software;
    compositor = nullptr;
    m_stream = nullptr;
    m_yuvPool.flush();
}
