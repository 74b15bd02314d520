/*
 * Turns queued BGRA pictures into H.264 packets and writes them to a file through MediaFileWriter.
 * initialize() opens a codec, creates the file with its header and allocates the one frame and
 * packet that are reused throughout. start() launches a worker that takes pictures from the queue,
 * converts them into that frame, stamps them and sends them to the codec. stop() lets the worker
 * empty the queue, drains the codec and finishes the file, after which start() refuses to run
 * again. m_queueMutex guards the queue, and m_encodeMutex guards encoding and the final drain.
 */
#include "recording/VideoEncoder.h"

#include "capture/FrameData.h"
#include "capture/PixelBuffer.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {
// The longest single wait of the worker; it tests its conditions again after each one.
constexpr int kWaitStepMs = 100;
// Running past this only logs a warning; stop() then goes on waiting without a limit.
constexpr int kStopWaitMs = 5000;
constexpr int kMaxSendRetries = 8;
// 90000 ticks a second are 90 ticks a millisecond, the factor used in nextPresentationTimestamp().
constexpr AVRational kCodecTimeBase{1, 90000};
}

VideoEncoder::VideoEncoder(QObject* parent)
    : QObject(parent)
{
}

VideoEncoder::~VideoEncoder()
{
    // The worker uses the codec, frame and packet that cleanup() frees, so it has to end first.
    stop();
    cleanup();
}

// Scales 15 Mbit/s at 1920x1080 and 30 fps by pixels per second, clamps that to 4 to 80 Mbit/s and
// multiplies it by a factor that falls as qp rises. 1920x1080 at 30 fps with qp 20 gives 15000000
// * 0.4 = 6000000. 3840x2160 at 60 fps would be 120000000 and is capped at 80000000 before the
// factor applies.
VideoEncoder::HardwareBitRate VideoEncoder::hardwareBitRate(int width, int height, int frameRate, int qp)
{
    HardwareBitRate rate;
    // The cast makes the whole product 64-bit, and multiplying before dividing keeps small sizes
    // from rounding to zero.
    rate.base = qint64(width) * height * frameRate * 15000000LL / (1920LL * 1080 * 30);
    rate.base = std::min<qint64>(rate.base, 80000000);
    if (rate.base <= 4000000)
        rate.base = 4000000;
    if (qp <= 14)
        rate.factor = 1.0f;
    else if (qp <= 18)
        rate.factor = 0.7f;
    else if (qp <= 23)
        rate.factor = 0.4f;
    else
        rate.factor = 0.2f;
    rate.target = int(float(rate.base) * rate.factor);
    // The factor can push the result below the base's own floor: 640x480 at 30 fps is raised to
    // 4000000, qp 30 makes that 800000, and this lifts it to 1000000.
    if (rate.target <= 1000000)
        rate.target = 1000000;
    return rate;
}

int VideoEncoder::x264ThreadCount(int idealThreadCount)
{
    // Leaves one core to the rest of the program and uses one to four threads: 8 cores give 4, 3
    // give 2, and 1 still gives 1.
    return std::clamp(idealThreadCount - 1, 1, 4);
}

qint64 VideoEncoder::nextPresentationTimestamp(qint64 timestampMs, qint64 lastPts, qint64 step)
{
    const qint64 pts = timestampMs * 90;
    // A lastPts of -1 means no frame yet. With a last stamp of 9000 and a step of 1500, another
    // frame at 100 ms would also be 9000 and becomes 10500.
    if (lastPts != -1 && pts <= lastPts)
        return lastPts + step;
    return pts;
}

// Works in three steps whose order matters: decode time is moved past the last one, presentation
// is lifted to at least that, and the result is remembered. With lastDts 500, a packet with both
// stamps at 500 leaves with both at 501. Missing stamps are passed through and do not change
// lastDts.
void VideoEncoder::keepDecodeOrder(qint64& pts, qint64& dts, qint64& lastDts)
{
    if (lastDts != -1 && dts != kNoTimestamp && dts <= lastDts)
        dts = lastDts + 1;
    if (pts != kNoTimestamp && dts != kNoTimestamp && pts < dts)
        pts = dts;
    if (dts != kNoTimestamp)
        lastDts = dts;
}

QString VideoEncoder::encoderTypeName() const
{
    switch (m_type) {
    case EncoderType_VideoToolbox:
        return m_zeroCopy ? QStringLiteral("Apple VideoToolbox (H.264) [GPU]")
                          : QStringLiteral("Apple VideoToolbox (H.264)");
    case EncoderType_X264:
        return QStringLiteral("x264 (H.264)");
    case EncoderType_Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

bool VideoEncoder::initialize(const EncoderConfig& config)
{
    // A successful initialize() keeps this flag set until cleanup(), so one object serves one
    // file. This refusal emits no signal, unlike the failures further down.
    if (m_initialized) {
        qWarning() << "编码器已初始化";
        return false;
    }
    m_config = config;
    const QDir outputDir = QFileInfo(m_config.outputPath).absoluteDir();
    if (!outputDir.exists())
        QDir().mkpath(outputDir.absolutePath());

    QElapsedTimer elapsed;
    elapsed.start();
    qInfo() << "[Encoder][DBG] initialize 开始 source=" << m_config.sourceName
            << "d3d11Device=" << (m_config.deviceHandle ? "有效" : "null");

    bool opened = false;
    if (m_config.useHardware) {
        qInfo() << "[Encoder][DBG] 开始硬件编码器初始化 耗时" << elapsed.elapsed() << "ms";
        opened = initializeHardwareEncoder();
        qInfo() << "[Encoder][DBG] 硬件编码器初始化完成 success=" << (opened ? "true" : "false")
                << "耗时" << elapsed.elapsed() << "ms";
        // Where FFmpeg has no hardware encoder at all (any Linux build), the software one is
        // the ordinary path, not a fallback worth a warning on every recording.
        if (!opened && hardwareEncoderBuiltIn())
            qWarning() << "[Encoder] 硬件编码器均不可用（" << "VideoToolbox"
                       << "），回退到软件编码 (x264 ultrafast)" << "source=" << m_config.sourceName;
    }
    if (!opened) {
        qInfo() << "[Encoder][DBG] 开始软件编码器初始化 耗时" << elapsed.elapsed() << "ms";
        // Replaces the caller's preset in m_config, so config() reports the new one from here on.
        m_config.preset = QStringLiteral("ultrafast");
        opened = tryInitializeEncoder("libx264", EncoderType_X264);
        qInfo() << "[Encoder][DBG] 软件编码器初始化完成 success=" << (opened ? "true" : "false")
                << "耗时" << elapsed.elapsed() << "ms";
    }

    // Shared exit for every later failure: it releases whatever was allocated so far and tells
    // listeners, with an empty encoder name.
    const auto fail = [this] {
        cleanup();
        emit initialized(false, QString());
        return false;
    };
    if (!opened) {
        qWarning() << "所有编码器初始化失败";
        return fail();
    }

    qInfo() << "[Encoder][DBG] 开始 createOutputFile 耗时" << elapsed.elapsed() << "ms";
    // Has to follow the opening of the codec, which is what fills the extradata the file header
    // needs.
    if (!createOutputFile()) {
        qWarning() << "创建输出文件失败";
        return fail();
    }
    qInfo() << "[Encoder][DBG] createOutputFile 完成 耗时" << elapsed.elapsed() << "ms";

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) {
        qWarning() << "分配 AVFrame/AVPacket 失败";
        return fail();
    }
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(m_codecContext->pix_fmt);
    // Only a software pixel format gets picture memory here. Format, width and height must be set
    // before av_frame_get_buffer(), which sizes the planes from them.
    if (format && !(format->flags & AV_PIX_FMT_FLAG_HWACCEL)) {
        m_frame->format = m_codecContext->pix_fmt;
        m_frame->width = m_config.width;
        m_frame->height = m_config.height;
        if (av_frame_get_buffer(m_frame, 0) < 0) {
            qWarning() << "分配帧缓冲区失败";
            return fail();
        }
    }

    m_initialized = true;
    emit initialized(true, encoderTypeName());
    qDebug() << "[Encoder] 初始化成功:" << encoderTypeName();
    qInfo().noquote() << "[Encoder] 使用编码器:" << encoderTypeName() << "source=" << m_config.sourceName;
    return true;
}

bool VideoEncoder::initializeHardwareEncoder()
{
    const bool opened = tryInitializeEncoder("h264_videotoolbox", EncoderType_VideoToolbox);
    if (opened) {
        m_zeroCopy = true;
        qInfo() << "[Encoder] VideoToolbox 硬件编码器就绪";
    } else if (hardwareEncoderBuiltIn()) {
        qWarning() << "[Encoder] h264_videotoolbox 不可用，回退软件编码";
    }
    return opened;
}

bool VideoEncoder::hardwareEncoderBuiltIn()
{
    // Tells whether this FFmpeg build contains the encoder, not whether the machine can open it.
    return avcodec_find_encoder_by_name("h264_videotoolbox") != nullptr;
}

// Sets up a context completely before opening it, as the codec reads these fields in
// avcodec_open2(). Failures after the allocation free the context and leave the pointer null, so
// another encoder can be tried next.
bool VideoEncoder::tryInitializeEncoder(const char* name, EncoderType type)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        qDebug() << "找不到编码器:" << name;
        return false;
    }
    m_codecContext = avcodec_alloc_context3(codec);
    if (!m_codecContext) {
        qWarning() << "无法分配编码器上下文";
        return false;
    }
    setupBaseEncoderParams();
    setupColorSpace();
    if (type == EncoderType_VideoToolbox) {
        m_codecContext->pix_fmt = AV_PIX_FMT_VIDEOTOOLBOX;
        // Drops a device left by an earlier attempt; a null pointer is accepted.
        av_buffer_unref(&m_hardwareDevice);
        if (av_hwdevice_ctx_create(&m_hardwareDevice, AV_HWDEVICE_TYPE_VIDEOTOOLBOX, nullptr, nullptr, 0) < 0) {
            freeCodecContext();
            return false;
        }
        // The context gets a reference of its own, released with the context; m_hardwareDevice is
        // released separately.
        m_codecContext->hw_device_ctx = av_buffer_ref(m_hardwareDevice);
        if (!m_codecContext->hw_device_ctx) {
            av_buffer_unref(&m_hardwareDevice);
            freeCodecContext();
            return false;
        }
    } else {
        m_codecContext->pix_fmt = AV_PIX_FMT_YUV420P;
    }
    configureEncoderOptions(type);
    return finalizeEncoderInit(name, type, codec);
}

void VideoEncoder::setupBaseEncoderParams()
{
    m_codecContext->width = m_config.width;
    m_codecContext->height = m_config.height;
    m_codecContext->time_base = kCodecTimeBase;
    m_codecContext->framerate = AVRational{m_config.frameRate, 1};
    m_codecContext->bit_rate = m_config.bitRate;
    m_codecContext->gop_size = m_config.gopSize;
    // Without B-frames the packets come out in presentation order, and no frame has to wait for a
    // later one.
    m_codecContext->max_b_frames = 0;
    m_codecContext->profile = FF_PROFILE_H264_HIGH;
    // Puts SPS and PPS into extradata instead of into the stream. MP4 stores them in its header,
    // and createOutputFile() fails without them.
    m_codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// These fields only label the stream as limited-range BT.709. The pixels from m_scaler have to
// match, or players show shifted colours.
void VideoEncoder::setupColorSpace()
{
    m_codecContext->color_primaries = AVCOL_PRI_BT709;
    m_codecContext->color_trc = AVCOL_TRC_BT709;
    m_codecContext->colorspace = AVCOL_SPC_BT709;
    m_codecContext->color_range = AVCOL_RANGE_MPEG;
}

void VideoEncoder::configureEncoderOptions(EncoderType type)
{
    if (type == EncoderType_VideoToolbox) {
        const HardwareBitRate rate = hardwareBitRate(m_config.width, m_config.height, m_config.frameRate, m_config.qp);
        // Replaces the configured bit rate from setupBaseEncoderParams(); the x264 path keeps it.
        m_codecContext->bit_rate = rate.target;
        m_codecContext->rc_max_rate = qint64(rate.target) * 3;
        // The field is an int, hence the clamp; the highest target, 80000000, gives 240000000 and
        // stays below it.
        m_codecContext->rc_buffer_size = int(std::min<qint64>(qint64(rate.target) * 3, INT_MAX));
        // Lets VideoToolbox fall back to its own software encoder when the hardware one cannot be
        // used.
        av_opt_set(m_codecContext->priv_data, "allow_sw", "1", 0);
        qDebug() << "[Encoder] VideoToolbox target_bitrate:" << rate.target << "resolution_base:" << rate.base
                 << "qp:" << m_config.qp << "factor:" << rate.factor << "res:" << m_config.width << "x"
                 << m_config.height;
        return;
    }
    const QByteArray preset = m_config.preset.toUtf8();
    av_opt_set(m_codecContext->priv_data, "preset", preset.constData(), 0);
    // Turns off lookahead and frame delay in x264, so packets follow their frames closely.
    av_opt_set(m_codecContext->priv_data, "tune", "zerolatency", 0);
    m_codecContext->thread_count = x264ThreadCount(QThread::idealThreadCount());
    qDebug() << "x264 preset:" << m_config.preset << "threads:" << m_codecContext->thread_count << "(low-CPU mode)";
}

// codec must point to the AVCodec that m_codecContext was allocated for; the cast back is
// unchecked.
bool VideoEncoder::finalizeEncoderInit(const char* name, EncoderType type, const void* codec)
{
    const int ret = avcodec_open2(m_codecContext, static_cast<const AVCodec*>(codec), nullptr);
    if (ret < 0) {
        qDebug() << name << "打开失败:" << MediaFileWriter::errorText(ret);
        freeCodecContext();
        m_zeroCopy = false;
        return false;
    }
    // Set only once the codec is open, so encoderTypeName() does not name an encoder that failed.
    m_type = type;
    qDebug() << "[Encoder] 就绪:" << name << "bit_rate=" << m_codecContext->bit_rate;
    return true;
}

// The steps build on each other: the stream needs the output context, the codec parameters need
// the stream, and the header needs both the parameters and an open file. On failure it just
// returns false and leaves the release to initialize().
bool VideoEncoder::createOutputFile()
{
    qInfo() << "[Encoder][DBG] createOutputFile step1: alloc output context" << "path=" << m_config.outputPath
            << "codec_id=" << int(m_codecContext->codec_id) << "pix_fmt=" << int(m_codecContext->pix_fmt)
            << "extradata=" << static_cast<const void*>(m_codecContext->extradata)
            << "extradata_size=" << m_codecContext->extradata_size;
    if (!m_writer.allocate(m_config.outputPath))
        return false;
    qInfo() << "[Encoder][DBG] createOutputFile step2: new stream";
    AVStream* stream = m_writer.addStream();
    if (!stream) {
        qWarning() << "无法创建视频流";
        return false;
    }
    if (!m_codecContext->extradata || m_codecContext->extradata_size <= 0) {
        qWarning() << "[Encoder] 编码器缺少 extradata (SPS/PPS)，无法写入 MP4。" << "encoder=" << encoderTypeName()
                   << "extradata=" << static_cast<const void*>(m_codecContext->extradata)
                   << "size=" << m_codecContext->extradata_size;
        return false;
    }
    qInfo() << "[Encoder][DBG] createOutputFile step3: copy codec params";
    if (!m_writer.copyParameters(m_codecContext))
        return false;
    stream->avg_frame_rate = AVRational{m_config.frameRate, 1};
    stream->r_frame_rate = AVRational{m_config.frameRate, 1};
    qInfo() << "[Encoder][DBG] createOutputFile step4: avio_open";
    if (!m_writer.open())
        return false;
    qInfo() << "[Encoder][DBG] createOutputFile step5: write_header" << "codecpar->extradata_size="
            << stream->codecpar->extradata_size;
    // The muxer may choose another stream time base while writing the header, which is why
    // writePacket() rescales every packet.
    if (!m_writer.writeHeader(true)) // the layer starts at its first frame's time
        return false;
    qDebug() << "[Encoder] 输出文件已创建" << m_config.frameRate << "fps";
    return true;
}

bool VideoEncoder::start()
{
    if (!m_initialized) {
        qWarning() << "编码器未初始化";
        return false;
    }
    if (m_running) {
        qWarning() << "编码器已在运行";
        return false;
    }
    if (m_writer.trailerWritten()) {
        // The file is finished; frames could only go into a closed file.
        qWarning() << "编码器已停止";
        return false;
    }
    // Set before the thread starts, because a worker that finds it false with an empty queue ends
    // at once.
    m_running = true;
    m_encodedFrames = 0;
    m_lastPts = -1;
    m_lastDts = -1;
    // Half a frame interval in 90 kHz ticks: 30 fps gives 3000 / 2 = 1500. The inner max avoids
    // dividing by zero, the outer one keeps the step at 1 or more so that stamps still grow.
    m_bumpStep = std::max(1, (90000 / std::max(1, m_config.frameRate)) / 2);
    m_thread.reset(QThread::create([this] { encodingThreadFunc(); }));
    m_thread->start(QThread::InheritPriority);
    qDebug() << "[Encoder] 启动:" << encoderTypeName() << (m_zeroCopy ? "GPU" : "CPU") << m_config.sourceName;
    return true;
}

void VideoEncoder::submitFrame(FrameData* frame, qint64 timestampMs)
{
    // Frames that arrive during a pause are dropped, not kept for later.
    if (!frame || !m_running || m_paused)
        return;
    PixelBufferRef buffer = bgraBufferOf(frame);
    if (!buffer)
        return;
    auto queued = std::make_shared<VideoFrame>();
    queued->buffer = std::move(buffer);
    queued->timestampMs = timestampMs;
    QMutexLocker lock(&m_queueMutex);
    // A full queue loses its oldest frame, so the newest pictures survive. The others keep their
    // own timestamps, so the loss shows as a longer picture and not as a time shift.
    if (m_frameQueue.size() >= kMaxQueuedFrames) {
        m_frameQueue.removeFirst();
        qWarning() << "编码队列满，丢帧";
    }
    m_frameQueue.append(std::move(queued));
    m_queueCondition.wakeOne();
}

PixelBufferRef VideoEncoder::bgraBufferOf(FrameData* frame)
{
    // The handle is a PixelBuffer only on frames of this platform.
    if (frame->getPlatformType() != QLatin1String("linux"))
        return {};
    auto* buffer = static_cast<PixelBuffer*>(frame->getPlatformTextureHandle());
    // Each BGRA pixel takes four bytes, so a row of 1920 pixels needs a stride of at least 7680; a
    // shorter one would make the conversion read past the row.
    if (!buffer || buffer->format() != PixelBuffer::Format::BGRA8 || !buffer->planeData(0) || buffer->width() <= 0
        || buffer->height() <= 0 || buffer->planeStride(0) < buffer->width() * 4)
        return {};
    return PixelBufferRef(buffer);
}

void VideoEncoder::encodingThreadFunc()
{
    qDebug() << "[Encoder] 编码线程启动";
    for (;;) {
        std::shared_ptr<VideoFrame> frame;
        {
            QMutexLocker lock(&m_queueMutex);
            // A pause holds back frames already queued too. Once m_running is false the pause no
            // longer counts, so a stop while paused still encodes them.
            while (m_running && (m_paused || m_frameQueue.isEmpty()))
                m_queueCondition.wait(&m_queueMutex, kWaitStepMs);
            // Once stopped, what is still queued is encoded before the worker ends.
            if (m_frameQueue.isEmpty())
                break;
            frame = m_frameQueue.takeFirst();
        }
        // Runs outside the queue lock, so submitFrame() does not have to wait for an encode.
        encodeQueuedFrame(*frame);
    }
    qDebug() << "[Encoder] 编码线程退出";
}

void VideoEncoder::encodeQueuedFrame(const VideoFrame& frame)
{
    QMutexLocker lock(&m_encodeMutex);
    // The codec may still hold a reference to the picture sent before; this gives the frame new
    // buffers in that case, so the conversion does not overwrite it.
    if (av_frame_make_writable(m_frame) < 0)
        return;
    const PixelBuffer& picture = *frame.buffer;
    if (!m_scaler.convert(picture.planeData(0), picture.width(), picture.height(), picture.planeStride(0), m_frame)) {
        qWarning() << "无法创建颜色转换上下文";
        return;
    }
    // Taken before encoding, so a frame the codec rejects still uses up its timestamp.
    m_lastPts = nextPresentationTimestamp(frame.timestampMs, m_lastPts, m_bumpStep);
    m_frame->pts = m_lastPts;
    if (encodeFrame(m_frame)) {
        ++m_encodedFrames;
        // Carries the capture time in milliseconds, not the 90 kHz stamp, and is emitted from the
        // worker thread.
        emit frameEncoded(frame.timestampMs);
    }
}

int VideoEncoder::receivePackets()
{
    for (;;) {
        const int ret = avcodec_receive_packet(m_codecContext, m_packet);
        if (ret < 0)
            return ret;
        writePacket();
        av_packet_unref(m_packet);
    }
}

bool VideoEncoder::encodeFrame(AVFrame* frame)
{
    int ret = avcodec_send_frame(m_codecContext, frame);
    // EAGAIN means the codec wants its output collected before it takes more input. One packet is
    // taken, then all others that are ready, and the same frame is offered again, up to eight
    // times.
    for (int attempt = 0; ret == AVERROR(EAGAIN) && attempt < kMaxSendRetries; ++attempt) {
        const int received = avcodec_receive_packet(m_codecContext, m_packet);
        // No packet to collect means another try would not help; ret is still EAGAIN, so this is
        // reported below as a failed send.
        if (received < 0)
            break;
        writePacket();
        av_packet_unref(m_packet);
        receivePackets();
        ret = avcodec_send_frame(m_codecContext, frame);
    }
    if (ret < 0) {
        const QString error = MediaFileWriter::errorText(ret);
        qWarning() << "发送帧失败:" << error;
        emit encodingError(QStringLiteral("发送帧失败: %1").arg(error));
        return false;
    }
    ret = receivePackets();
    // These are the ordinary ends of receiving: the codec wants another frame, or it has been
    // drained.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
        return true;
    const QString error = MediaFileWriter::errorText(ret);
    qWarning() << "接收包失败:" << error;
    emit encodingError(QStringLiteral("接收包失败: %1").arg(error));
    return false;
}

void VideoEncoder::drainCodec()
{
    if (!m_codecContext || !m_packet)
        return;
    // A null frame puts the codec into draining. It accepts no frames afterwards, so this belongs
    // only at the end of a recording.
    if (avcodec_send_frame(m_codecContext, nullptr) >= 0)
        receivePackets();
}

bool VideoEncoder::writePacket()
{
    AVStream* stream = m_writer.stream();
    // Either stamp stands in for the other when just one is missing.
    if (m_packet->dts == AV_NOPTS_VALUE)
        m_packet->dts = m_packet->pts;
    if (m_packet->pts == AV_NOPTS_VALUE)
        m_packet->pts = m_packet->dts;
    av_packet_rescale_ts(m_packet, m_codecContext->time_base, stream->time_base);
    m_packet->stream_index = stream->index;
    qint64 pts = m_packet->pts;
    qint64 dts = m_packet->dts;
    // Has to follow the rescaling: m_lastDts is in stream units, and rounding to a coarser time
    // base can make two different stamps equal.
    keepDecodeOrder(pts, dts, m_lastDts);
    m_packet->pts = pts;
    m_packet->dts = dts;
    const int ret = m_writer.writePacket(m_packet);
    if (ret < 0) {
        qWarning() << "写入帧失败:" << MediaFileWriter::errorText(ret);
        return false;
    }
    return true;
}

void VideoEncoder::pause()
{
    if (!m_running || m_paused)
        return;
    m_paused = true;
    qDebug() << "编码器暂停";
}

void VideoEncoder::resume()
{
    if (!m_running || !m_paused)
        return;
    {
        // Changing the flag under the lock keeps the worker from missing the wake-up between its
        // test and its wait.
        QMutexLocker lock(&m_queueMutex);
        m_paused = false;
        m_queueCondition.wakeAll();
    }
    qDebug() << "编码器恢复";
}

void VideoEncoder::stop()
{
    if (!m_running)
        return;
    {
        QMutexLocker lock(&m_queueMutex);
        m_running = false;
        m_queueCondition.wakeAll();
    }
    if (m_thread) {
        // The worker encodes what is queued before it ends; it is never deleted while it runs.
        if (!m_thread->wait(kStopWaitMs)) {
            qWarning() << "[Encoder] 编码线程超时未退出，继续等待";
            m_thread->wait();
        }
        m_thread.reset();
    }
    {
        QMutexLocker lock(&m_encodeMutex);
        // Comes after the worker has ended and before finish(), because the codec's last packets
        // must be in the file before the trailer.
        drainCodec();
    }
    const int ret = m_writer.finish();
    if (ret < 0)
        qWarning() << "[Encoder] 写入文件尾失败:" << MediaFileWriter::errorText(ret);
    // The duration is the last frame's timestamp in seconds, so 180000 prints as 2.00, and 0.00
    // when no frame was stamped.
    qDebug().noquote() << "[Encoder] 停止 帧:" << m_encodedFrames.load() << "时长:"
                       << QString::number(m_lastPts < 0 ? 0.0 : m_lastPts / 90000.0, 'f', 2) << "s";
    emit encodingFinished();
}

void VideoEncoder::freeCodecContext()
{
    avcodec_free_context(&m_codecContext);
}

// Also runs after a half-done initialize(): the FFmpeg free functions accept null and reset the
// pointers they are given, so a second call does no harm. The worker must have ended before.
void VideoEncoder::cleanup()
{
    m_zeroCopy = false;
    m_scaler.reset();
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    freeCodecContext();
    m_writer.close();
    av_buffer_unref(&m_hardwareDevice);
    {
        QMutexLocker lock(&m_queueMutex);
        m_frameQueue.clear();
    }
    m_initialized = false;
    m_type = EncoderType_Unknown;
}
