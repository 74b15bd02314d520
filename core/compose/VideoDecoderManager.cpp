/*
 * Turns the recorded layer videos into one picture per layer for a requested time, and prepares
 * the canvas background. openVideoSources builds the sources, and probeFirstFrame leaves each of
 * them rewound to its start. A read call then runs decodeTo, which moves forward to the wanted
 * time, and toGPUFrame or toImage converts the newest decoded frame. The pending and drained flags
 * in m_states link these steps from one call to the next. The compositor has to be set before a
 * background is opened or a frame is read, because its presence decides which kind of picture is
 * made.
 */
#include "compose/VideoDecoderManager.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUCompositor.h"
#include "compose/NearestFrame.h"
#include "compose/PlainPixelFormat.h"
#include "project/MediaInput.h"
#include "project/RecordMetadata.h"
#include "recording/MediaFileWriter.h"

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// An upper bound, not a fixed count: a machine reporting 2 threads decodes with 2, one reporting
// 16 decodes with 4.
constexpr int kExportDecodeThreads = 4;

// QRect stores inclusive edges, with right = left + width - 1, so a region at x 0 with width 0 has
// right -1 and counts as empty. The result only feeds a log line; an empty region does not stop a
// layer from being opened.
bool isSourceRegionEmpty(const QRect& region)
{
    return region.right() < region.left() || region.bottom() < region.top();
}

} // namespace

VideoDecoderManager::~VideoDecoderManager()
{
    cleanup();
    m_background.reset();
}

// Works at any stage of opening, because the FFmpeg free functions used here accept null pointers;
// openSource relies on this in its failure paths. Most of them also null the pointer they are
// given, so a second call does nothing.
void VideoDecoderManager::closeSource(VideoSourceInfo& source)
{
    source.gpuFrame.reset();
    source.stagingFrame.reset();
    // sws_freeContext gets the pointer by value and cannot clear it, so the field is nulled by
    // hand on the next line.
    sws_freeContext(source.scaler);
    source.scaler = nullptr;
    av_frame_free(&source.decodedFrame);
    av_frame_free(&source.transferFrame);
    avcodec_free_context(&source.codecContext);
    av_buffer_unref(&source.hwDeviceContext);
    avformat_close_input(&source.formatContext);
}

void VideoDecoderManager::cleanup()
{
    m_background.reset();
    for (auto& source : m_sources)
        closeSource(*source);
    // The states are keyed by source address, so both containers are emptied together. A stale
    // entry could otherwise hand its drained flag to a new source allocated at the same address.
    m_sources.clear();
    m_states.clear();
}

// A layer that has no path or fails to open is skipped and the others go on. Sources are appended
// to m_sources, so call cleanup first when switching projects; the result also counts sources that
// were there before.
bool VideoDecoderManager::openVideoSources(RecordMetadata* project)
{
    if (!project)
        return false;
    const QMap<QString, QString> paths = project->layerVideoPaths();
    for (const LayerSnapshot& snapshot : project->initialLayers()) {
        if (snapshot.layerType != 0 && snapshot.layerType != 1)
            continue;
        if (!paths.contains(snapshot.layerId)) {
            qWarning().noquote() << "找不到图层" << snapshot.layerId << "的视频文件";
            continue;
        }
        QString path = paths.value(snapshot.layerId);
        // Relative paths are taken from the project's assets folder; absolute ones are used
        // unchanged.
        if (QFileInfo(path).isRelative())
            path = QDir(project->assetsDir()).filePath(path);
        qDebug().noquote() << "openVideoSources - layerId:" << snapshot.layerId << "sourceRegion:"
                           << snapshot.sourceRegion << "isEmpty:" << isSourceRegionEmpty(snapshot.sourceRegion);
        if (auto source = openSource(snapshot.layerId, path, snapshot))
            m_sources.push_back(std::move(source));
    }
    return !m_sources.empty();
}

// Returns a source ready for decodeTo, or null. Once the container is open, each failure goes
// through closeSource, so nothing half opened reaches m_sources.
std::unique_ptr<VideoSourceInfo> VideoDecoderManager::openSource(const QString& layerId, const QString& path,
                                                                  const LayerSnapshot& snapshot)
{
    auto source = std::make_unique<VideoSourceInfo>();
    source->layerId = layerId;
    source->videoPath = path;
    source->snapshot = snapshot;
    int result = MediaInput::open(&source->formatContext, path);
    if (result < 0) {
        qWarning().noquote() << "无法打开视频文件:" << path << "-" << MediaFileWriter::errorText(result);
        return nullptr;
    }
    if (avformat_find_stream_info(source->formatContext, nullptr) < 0) {
        qWarning().noquote() << "无法获取流信息:" << path;
        closeSource(*source);
        return nullptr;
    }
    // The first video stream wins; further video streams in the file are ignored.
    for (unsigned i = 0; i < source->formatContext->nb_streams; ++i)
        if (source->formatContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            source->videoStreamIndex = int(i);
            break;
        }
    if (source->videoStreamIndex < 0) {
        qWarning().noquote() << "找不到视频流:" << path;
        closeSource(*source);
        return nullptr;
    }
    const AVStream* stream = source->formatContext->streams[source->videoStreamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        qWarning().noquote() << "找不到解码器:" << path;
        closeSource(*source);
        return nullptr;
    }
    source->codecContext = avcodec_alloc_context3(codec);
    // The stream's parameters, such as the picture size and the codec's extra data, have to be in
    // the context before avcodec_open2 runs.
    if (!source->codecContext || avcodec_parameters_to_context(source->codecContext, stream->codecpar) < 0) {
        qWarning().noquote() << "无法打开解码器:" << path;
        closeSource(*source);
        return nullptr;
    }
    // The copied codec parameters carry no time base, so the decoder is told the unit of the
    // packet timestamps here.
    source->codecContext->pkt_timebase = stream->time_base;
    // A few threads: the encoder, not decoding, sets the export's pace, and each frame thread
    // holds pictures of its own (a 1080p screen took 100 MB at one thread per processor).
    source->codecContext->thread_count = std::min(kExportDecodeThreads, std::max(1, QThread::idealThreadCount()));
    result = avcodec_open2(source->codecContext, codec, nullptr);
    if (result < 0) {
        qWarning().noquote() << "无法打开解码器:" << path;
        closeSource(*source);
        return nullptr;
    }
    qDebug().noquote() << "使用软件解码器:" << codec->name;
    // Allocated once per source and refilled by decodeTo; it stays empty until the first picture
    // arrives.
    source->decodedFrame = av_frame_alloc();
    if (!source->decodedFrame) {
        closeSource(*source);
        return nullptr;
    }
    qDebug().noquote() << "已打开视频源:" << layerId << "尺寸:" << source->codecContext->width << "x"
                       << source->codecContext->height << "解码方式:" << "软件";
    probeFirstFrame(*source);
    return source;
}

// Finds the time of the first picture by decoding from the start until a frame carries a
// timestamp, then rewinds. For example, pts 3000 in a 1/90000 time base gives a firstPtsMs of 33.
// The value stays 0 when the seek fails or no timed frame turns up.
void VideoDecoderManager::probeFirstFrame(VideoSourceInfo& source)
{
    AVFormatContext* format = source.formatContext;
    const AVStream* stream = format->streams[source.videoStreamIndex];
    source.firstPtsMs = 0;
    if (av_seek_frame(format, source.videoStreamIndex, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        qWarning().noquote() << "无法定位到视频源" << source.layerId << "的第一帧，将假设PTS从0开始";
    } else {
        avcodec_flush_buffers(source.codecContext);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool found = false;
        while (!found && packet && frame && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == source.videoStreamIndex
                && avcodec_send_packet(source.codecContext, packet) >= 0) {
                // One packet may yield no picture, since the decoder can hold frames back for
                // reordering or its frame threads; the outer loop then feeds it the next packet.
                while (!found && avcodec_receive_frame(source.codecContext, frame) >= 0) {
                    const qint64 pts = frame->best_effort_timestamp;
                    if (pts != AV_NOPTS_VALUE) {
                        source.firstPtsMs = av_rescale_q(pts, stream->time_base, AVRational{1, 1000});
                        found = true;
                        qDebug().noquote() << "视频源" << source.layerId << "第一帧PTS:" << source.firstPtsMs << "ms";
                    }
                    av_frame_unref(frame);
                }
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
        // The probe has consumed packets and left pictures inside the decoder. Both the file
        // position and the decoder are reset, or decodeTo would begin after the first pictures.
        av_seek_frame(format, source.videoStreamIndex, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(source.codecContext);
    }
    // -1 means that no picture has been decoded yet, and decodeTo tests for it. An untimed first
    // frame then gets time -1 + 1 = 0.
    source.currentPts = -1;
    source.gpuFrame.reset();
    source.image = QImage();
}

// Asks the decoder for a picture first and feeds it a packet only when it has none to give. It
// never seeks, so an earlier ms cannot bring back an older picture. Failures are not reported: the
// last picture stays in decodedFrame and the converters decide what to return.
void VideoDecoderManager::decodeTo(VideoSourceInfo& source, qint64 ms)
{
    // The first access creates the entry together with its buffer pool. The address is a stable
    // key because m_sources holds pointers, so the sources do not move when the vector grows.
    DecodeState& state = m_states[&source];
    const AVStream* stream = source.formatContext->streams[source.videoStreamIndex];
    const double halfMs = NearestFrame::halfIntervalMs(stream);
    const auto reached = [&] {
        return NearestFrame::reaches(double(source.currentPts) * av_q2d(stream->time_base) * 1000.0, double(ms),
                                     halfMs);
    };
    // The current picture still serves this time. Nothing is read and pending is left alone, so a
    // picture shown for several output frames is converted once.
    if (source.currentPts >= 0 && reached())
        return;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (packet && frame) {
        const int received = avcodec_receive_frame(source.codecContext, frame);
        if (received >= 0) {
            const qint64 pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                              : frame->pts;
            // A frame without a time follows the one before it.
            source.currentPts = pts != AV_NOPTS_VALUE ? pts : source.currentPts + 1;
            // av_frame_move_ref overwrites its target without freeing it, so the old picture has
            // to be released first. Pictures passed over on the way to the target are dropped here
            // without being converted.
            av_frame_unref(source.decodedFrame);
            av_frame_move_ref(source.decodedFrame, frame);
            state.pending = true;
            if (reached())
                break;
            continue;
        }
        // EAGAIN means the decoder wants another packet, which can be supplied only until the file
        // has ended. Any other code, whether end of stream or a decoding error, ends this call.
        if (received != AVERROR(EAGAIN) || state.drained)
            break; // the end: the last picture stays
        const int read = av_read_frame(source.formatContext, packet);
        // A read error is handled like the end of the file.
        if (read < 0) {
            // Drained at the end, so the decoder's last pictures come out too.
            avcodec_send_packet(source.codecContext, nullptr);
            state.drained = true;
            continue;
        }
        // Packets of other streams, such as sound, are dropped. The decoder has just returned
        // EAGAIN, so it has room for this packet; one that it rejects is passed over and reading
        // goes on.
        if (packet->stream_index == source.videoStreamIndex)
            avcodec_send_packet(source.codecContext, packet);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
}

// True means that gpuFrame holds a picture, not that it is a new one. If a step fails, the
// previous gpuFrame stays in use. Pending is cleared before the conversion, so a failed picture is
// not tried again.
bool VideoDecoderManager::toGPUFrame(VideoSourceInfo& source)
{
    DecodeState& state = m_states[&source];
    if (!state.pending)
        return source.gpuFrame != nullptr;
    state.pending = false;
    const AVFrame* frame = source.decodedFrame;
    const int w = frame->width;
    const int h = frame->height;
    // A pooled buffer is taken for each picture rather than overwriting the last one, which may
    // still be waiting to be composed.
    PixelBufferRef buffer = state.pool->acquire(PixelBuffer::Format::I420, w, h);
    if (!buffer)
        return source.gpuFrame != nullptr;
    bool fullRange = false;
    const AVPixelFormat format = AVPixelFormat(plainPixelFormat(frame->format, &fullRange));
    if (format == AV_PIX_FMT_YUV420P) {
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma planes are half as wide, rounded up: a 1921 pixel wide picture has 961 chroma
            // bytes per row. The minimum keeps the copy inside the buffer's own plane.
            const int rowBytes = std::min(buffer->planeWidth(plane), plane ? (w + 1) / 2 : w);
            // Copied row by row because the decoder's line size may include padding and differ
            // from the buffer's stride. The casts make the offsets pointer sized before
            // multiplying.
            for (int y = 0; y < buffer->planeHeight(plane); ++y)
                std::memcpy(buffer->planeData(plane) + qsizetype(y) * buffer->planeStride(plane),
                            frame->data[plane] + qsizetype(y) * frame->linesize[plane], std::size_t(rowBytes));
        }
    } else {
        // Returns the same context while sizes and formats are unchanged and replaces it
        // otherwise, so the result must be stored back. Source and target sizes are equal; only
        // the pixel format changes.
        source.scaler = sws_getCachedContext(source.scaler, w, h, format, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                             nullptr, nullptr, nullptr);
        if (!source.scaler)
            return source.gpuFrame != nullptr;
        uint8_t* planes[4] = {buffer->planeData(0), buffer->planeData(1), buffer->planeData(2), nullptr};
        int strides[4] = {buffer->planeStride(0), buffer->planeStride(1), buffer->planeStride(2), 0};
        sws_scale(source.scaler, frame->data, frame->linesize, 0, h, planes, strides);
        fullRange = false;
    }
    std::unique_ptr<GPUFrame> gpu = GPUFrame::createFromPixelBuffer(buffer.get(), w, h);
    if (!gpu)
        return source.gpuFrame != nullptr;
    gpu->yuvFullRange = fullRange || frame->color_range == AVCOL_RANGE_JPEG;
    // Only the two BT.601 tags select that matrix. Everything else, untagged video included, is
    // treated as BT.709.
    gpu->yuvMatrix = (frame->colorspace == AVCOL_SPC_BT470BG || frame->colorspace == AVCOL_SPC_SMPTE170M)
        ? GPUFrame::YuvMatrix::BT601
        : GPUFrame::YuvMatrix::BT709;
    // Uses currentPts instead of the frame's own timestamp, because decodeTo has already filled in
    // a value for frames without one.
    gpu->ptsMs = av_rescale_q(source.currentPts, source.formatContext->streams[source.videoStreamIndex]->time_base,
                              AVRational{1, 1000});
    source.gpuFrame = std::move(gpu);
    return true;
}

// Follows the same rules as toGPUFrame and shares its pending flag. Whichever converter runs first
// takes the picture, so a source should be read through one path throughout.
bool VideoDecoderManager::toImage(VideoSourceInfo& source)
{
    DecodeState& state = m_states[&source];
    if (!state.pending)
        return !source.image.isNull();
    state.pending = false;
    const AVFrame* frame = source.decodedFrame;
    bool fullRange = false;
    const AVPixelFormat format = AVPixelFormat(plainPixelFormat(frame->format, &fullRange));
    // The scaler field is shared with toGPUFrame; asking for another target format makes swscale
    // rebuild the context.
    source.scaler = sws_getCachedContext(source.scaler, frame->width, frame->height, format, frame->width,
                                         frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!source.scaler)
        return !source.image.isNull();
    // Marks input and output as full range. Otherwise luma would be read as 16 to 235 and
    // stretched, clipping the darkest and brightest values. 1 << 16 is 1.0 in 16.16 fixed point,
    // leaving contrast and saturation unchanged.
    if (fullRange) {
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(source.scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    // This format stores bytes in the order R, G, B, A, matching AV_PIX_FMT_RGBA, so swscale can
    // write straight into the image. All of it sits in one plane, hence the null entries below.
    QImage image(frame->width, frame->height, QImage::Format_RGBA8888);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(source.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    source.image = image;
    return true;
}

bool VideoDecoderManager::readLayerGPUFrame(VideoSourceInfo& source, qint64 ms)
{
    // The contexts are null once closeSource has run, so a closed source is refused here.
    if (!source.formatContext || !source.codecContext)
        return false;
    decodeTo(source, ms);
    // Without a compositor the result lands in image and gpuFrame is not touched; the caller has
    // to look in the matching field.
    if (!m_compositor)
        return toImage(source);
    return toGPUFrame(source);
}

// Produces an image even when a compositor is set.
bool VideoDecoderManager::readLayerFrame(VideoSourceInfo& source, qint64 ms)
{
    if (!source.formatContext || !source.codecContext)
        return false;
    decodeTo(source, ms);
    return toImage(source);
}

// Gives one name per source, in the order of m_sources: two software-decoded layers read
// "CPU;CPU". With no source open, the compose mode decides the answer.
QString VideoDecoderManager::getDecoderStr() const
{
    if (m_sources.empty())
        return m_composeMode == 1 ? QStringLiteral("GPU") : QStringLiteral("CPU");
    QStringList names;
    for (const auto& source : m_sources)
        names << (source->hwDecoderKind == 5 ? QStringLiteral("VideoToolbox") : QStringLiteral("CPU"));
    return names.join(QLatin1Char(';'));
}

bool VideoDecoderManager::setBackground(std::unique_ptr<BackgroundSourceInfo> background, const QImage& image,
                                        const char* gpuFailure)
{
    // Every path composes through a compositor now (the CPU one stands in without a GPU), so
    // the picture becomes a frame whatever the compose mode.
    if (m_compositor) {
        // If the frame cannot be made, the new background still replaces the old one, with a null
        // frame, and the caller gets false.
        background->frame = m_compositor->createFrameFromImage(image);
        const bool ok = background->frame != nullptr;
        if (!ok)
            qWarning() << gpuFailure;
        m_background = std::move(background);
        return ok;
    }
    background->image = image;
    m_background = std::move(background);
    return true;
}

bool VideoDecoderManager::openBackgroundImageSource(const QString& path, int, int)
{
    if (path.isEmpty())
        return false;
    QImage image(path);
    if (image.isNull()) {
        qWarning().noquote() << "无法加载背景图片:" << path;
        return false;
    }
    // Only these two layouts are passed on as they are. A JPEG, which Qt usually loads as RGB32,
    // is converted first.
    if (image.format() != QImage::Format_RGBA8888 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGBA8888);
    auto background = std::make_unique<BackgroundSourceInfo>();
    background->sourceKey = path;
    const bool ok = setBackground(std::move(background), image, "创建背景图片GPUFrame失败");
    if (ok)
        qDebug().noquote() << "[DecMgr] 背景图已加载:" << path << image.width() << "x" << image.height();
    return ok;
}

bool VideoDecoderManager::openBackgroundColorSource(const QString& colour, int width, int height)
{
    if (colour.isEmpty() || width <= 0 || height <= 0)
        return false;
    // Qt reads eight hex digits with alpha first, so "#80FF0000" is a half-transparent red. The
    // ARGB32 image below keeps that alpha.
    const QColor color = QColor::fromString(colour);
    if (!color.isValid()) {
        qWarning().noquote() << "无效的背景颜色:" << colour;
        return false;
    }
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    auto background = std::make_unique<BackgroundSourceInfo>();
    // The prefix sets colour keys apart from image keys, which are plain paths: "#ff0000" becomes
    // "color:#ff0000".
    background->sourceKey = QStringLiteral("color:%1").arg(colour);
    background->color = color;
    const bool ok = setBackground(std::move(background), image, "创建背景颜色GPUFrame失败");
    if (ok)
        qDebug().noquote() << "背景颜色已生成:" << colour << "尺寸:" << width << "x" << height;
    return ok;
}
