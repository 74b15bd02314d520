/*
 * Opens a camera through libavformat, then reads, decodes and converts its pictures on a serial
 * queue. open() builds the demuxer and decoder, start() queues run(), and run() passes each
 * converted picture to the handler. m_stopping links the threads: stop() sets it, and both the
 * read loop and libav's interrupt callback look at it. The libav contexts are used by run()
 * without a lock, so they may be freed only after stop().
 */
#include "capture/LibavCameraStream.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// How long a non-blocking read waits before asking the device again.
constexpr auto kRetryDelay = std::chrono::milliseconds(4);

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return QString::fromUtf8(text);
}

void registerDevices()
{
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

} // namespace

std::unique_ptr<LibavCameraStream> LibavCameraStream::open(const LibavCameraInput& input, QString* error)
{
    // Returning null also destroys the half-built stream, whose destructor frees whatever was made
    // so far; the libav free functions accept null pointers.
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    registerDevices();
    const AVInputFormat* format = av_find_input_format(input.formatName.toUtf8().constData());
    if (!format)
        return fail(QStringLiteral("no input format %1").arg(input.formatName));

    std::unique_ptr<LibavCameraStream> stream(new LibavCameraStream);
    // Allocated here rather than by avformat_open_input, because the interrupt callback and the
    // non-blocking flag must be in place before the device is opened.
    stream->m_format = avformat_alloc_context();
    if (!stream->m_format)
        return fail(QStringLiteral("out of memory"));
    stream->m_format->interrupt_callback.callback = &LibavCameraStream::interruptCallback;
    // libav keeps this raw pointer, so the stream has to stay at its address as long as the
    // context lives.
    stream->m_format->interrupt_callback.opaque = stream.get();
    if (input.nonBlocking)
        stream->m_format->flags |= AVFMT_FLAG_NONBLOCK;

    AVDictionary* options = nullptr;
    for (const auto& [key, value] : input.options)
        av_dict_set(&options, key.toUtf8().constData(), value.toUtf8().constData(), 0);
    const int opened = avformat_open_input(&stream->m_format, input.url.toUtf8().constData(), format, &options);
    // Entries the input did not recognise are left in the dictionary after opening, so it is freed
    // on success and failure alike.
    av_dict_free(&options);
    if (opened < 0)
        return fail(errorText(opened)); // avformat_open_input freed the context

    int found = avformat_find_stream_info(stream->m_format, nullptr);
    if (found < 0)
        return fail(errorText(found));
    const AVCodec* codec = nullptr;
    stream->m_streamIndex = av_find_best_stream(stream->m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream->m_streamIndex < 0 || !codec)
        return fail(QStringLiteral("no video stream"));

    stream->m_decoder = avcodec_alloc_context3(codec);
    if (!stream->m_decoder)
        return fail(QStringLiteral("out of memory"));
    const AVStream* video = stream->m_format->streams[stream->m_streamIndex];
    int ready = avcodec_parameters_to_context(stream->m_decoder, video->codecpar);
    if (ready >= 0)
        ready = avcodec_open2(stream->m_decoder, codec, nullptr);
    if (ready < 0)
        return fail(errorText(ready));
    return stream;
}

LibavCameraStream::~LibavCameraStream()
{
    // First, because run() uses the scaler, decoder and format context freed below.
    stop();
    sws_freeContext(m_scaler);
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_format);
}

bool LibavCameraStream::start(FrameHandler handler)
{
    // A queue exists from start() until stop(), even if the stream has ended by itself, so a
    // restart needs stop() first.
    if (m_queue)
        return false;
    m_handler = std::move(handler);
    // Cleared before run() is queued; left over from an earlier stop() it would end the loop at
    // once.
    m_stopping = false;
    m_queue = std::make_unique<SerialQueue>(QStringLiteral("com.roruvurovidir.cameracapture"));
    return m_queue->async([this] { run(); });
}

void LibavCameraStream::stop()
{
    if (!m_queue)
        return;
    // Set before the shutdown, so a blocked read is interrupted and the loop can end while the
    // queue is being shut down.
    m_stopping = true;
    m_queue->shutdown();
    m_queue.reset();
}

QSize LibavCameraStream::size() const
{
    return m_decoder ? QSize(m_decoder->width, m_decoder->height) : QSize();
}

int LibavCameraStream::interruptCallback(void* opaque)
{
    // A non-zero result makes libav abandon a blocking operation with an error.
    return static_cast<LibavCameraStream*>(opaque)->m_stopping ? 1 : 0;
}

void LibavCameraStream::run()
{
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (packet && frame && !m_stopping) {
        const int read = av_read_frame(m_format, packet);
        // No picture is ready yet on a non-blocking input; the short sleep avoids a busy loop, and
        // m_stopping is checked again on the way round.
        if (read == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(kRetryDelay);
            continue;
        }
        if (read < 0) {
            // An error during a stop is expected, since the interrupt causes it, and is not
            // logged.
            if (!m_stopping)
                qWarning() << "[Camera] camera stream ended:" << errorText(read);
            break;
        }
        // Packets of other streams, and those the decoder rejects, are dropped without ending the
        // loop.
        if (packet->stream_index == m_streamIndex && avcodec_send_packet(m_decoder, packet) >= 0) {
            // One packet can yield no picture or several, so the decoder is drained until it
            // returns an error code, which also covers "needs more input".
            while (avcodec_receive_frame(m_decoder, frame) >= 0) {
                PixelBufferRef picture = convert(frame);
                // convert() has copied the pixels into a buffer of its own, so the decoder's frame
                // can be released before the handler runs.
                av_frame_unref(frame);
                if (picture && m_handler)
                    m_handler(std::move(picture));
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

PixelBufferRef LibavCameraStream::convert(const AVFrame* frame)
{
    if (frame->width <= 0 || frame->height <= 0)
        return {};
    // Reuses the scaler while size and format stay the same and replaces it when they change, so a
    // camera may switch in mid-stream. Source and target sizes are equal; only the pixel format
    // changes.
    m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                    nullptr, nullptr, nullptr);
    if (!m_scaler)
        return {};
    PixelBufferRef picture = m_pool.acquire(PixelBuffer::Format::BGRA8, frame->width, frame->height);
    if (!picture)
        return {};
    // BGRA is packed into a single plane, so the other entries stay empty.
    uint8_t* planes[4] = {picture->planeData(0), nullptr, nullptr, nullptr};
    const int strides[4] = {picture->planeStride(0), 0, 0, 0};
    // sws_scale returns the number of rows written: a 640 x 480 picture must give 480, and
    // anything else discards it.
    if (sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height)
        return {};
    return picture;
}
