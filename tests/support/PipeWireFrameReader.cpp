/*
 * Receives a PipeWire video stream on a loop thread and hands its pictures to the calling thread.
 * open() builds loop, context, core and stream in that order; onParamChanged then takes the
 * negotiated format and asks for buffers, and onProcess turns the newest usable buffer into an
 * RGB32 image. The threads share State: the loop's lock covers the set-up and removal of core and
 * stream, the mutex covers picture and status. Errors from the callbacks land in the status, where
 * waitForFrame() sees them and stops waiting. close() leaves the last picture and status readable.
 */
#include "PipeWireFrameReader.h"

#include "TestEnvironment.h"

#include <QElapsedTimer>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstring>
#include <mutex>
#include <unistd.h>

// Stays at one heap address while open, as the PipeWire listeners keep pointers to it and its
// hooks. Each open() makes a new one, so counts and errors start afresh.
struct PipeWireFrameReader::State
{
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    // Written in onParamChanged and read in onProcess, both on the loop's thread because the
    // stream is connected without PW_STREAM_FLAG_RT_PROCESS; hence no lock.
    spa_video_info_raw info{};
    QElapsedTimer opened;

    mutable std::mutex mutex; // guards what follows, written on the PipeWire thread
    QImage latest;
    PipeWireFrameReader::Status status;
};

namespace {
using State = PipeWireFrameReader::State;

QString formatName(spa_video_format format)
{
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return QStringLiteral("BGRx");
    case SPA_VIDEO_FORMAT_BGRA: return QStringLiteral("BGRA");
    case SPA_VIDEO_FORMAT_RGBx: return QStringLiteral("RGBx");
    case SPA_VIDEO_FORMAT_RGBA: return QStringLiteral("RGBA");
    default: return QStringLiteral("format %1").arg(int(format));
    }
}

// Byte order B, G, R, A is Qt's 32-bit ARGB on a little-endian machine.
QImage::Format imageFormat(spa_video_format format)
{
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return QImage::Format_RGB32;
    case SPA_VIDEO_FORMAT_BGRA: return QImage::Format_ARGB32;
    case SPA_VIDEO_FORMAT_RGBx: return QImage::Format_RGBX8888;
    case SPA_VIDEO_FORMAT_RGBA: return QImage::Format_RGBA8888;
    // Makes onProcess drop the picture, which also covers the time before a format has been
    // parsed.
    default: return QImage::Format_Invalid;
    }
}

QString dataTypeName(uint32_t type)
{
    switch (type) {
    case SPA_DATA_MemPtr: return QStringLiteral("MemPtr");
    case SPA_DATA_MemFd: return QStringLiteral("MemFd");
    case SPA_DATA_DmaBuf: return QStringLiteral("DmaBuf");
    default: return QStringLiteral("type %1").arg(type);
    }
}

// Keeps the first error and ignores later ones. It takes the mutex itself, so a caller must not
// hold it: std::mutex cannot be locked twice by one thread.
void fail(State* state, const QString& error)
{
    std::lock_guard lock(state->mutex);
    if (state->status.error.isEmpty())
        state->status.error = error;
}

void onParamChanged(void* data, uint32_t id, const spa_pod* param)
{
    auto* state = static_cast<State*>(data);
    // A null param means that the format was cleared; the last one then stays in info and status.
    if (id != SPA_PARAM_Format || !param)
        return;
    uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video
        || mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &state->info) < 0) {
        fail(state, QStringLiteral("the stream's format is not raw video"));
        return;
    }
    {
        std::lock_guard lock(state->mutex);
        state->status.format = formatName(state->info.format);
        state->status.size = QSize(int(state->info.size.width), int(state->info.size.height));
    }
    // Shared memory only, mapped by the stream.
    uint8_t buffer[512];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[1];
    // Four buffers are preferred and 2 to 16 accepted. The data types form a mask with one bit for
    // each type number; DmaBuf is left out.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    pw_stream_update_params(state->stream, params, 1);
}

void onProcess(void* data)
{
    auto* state = static_cast<State*>(data);
    // Only the newest picture counts.
    pw_buffer* newest = nullptr;
    // With three buffers waiting, the first two go straight back and the third is kept. Each must
    // be queued again, or the stream runs out of buffers.
    while (pw_buffer* next = pw_stream_dequeue_buffer(state->stream)) {
        if (newest)
            pw_stream_queue_buffer(state->stream, newest);
        newest = next;
    }
    if (!newest)
        return;
    const spa_data& plane = newest->buffer->datas[0];
    const QImage::Format format = imageFormat(state->info.format);
    const int width = int(state->info.size.width), height = int(state->info.size.height);
    const uint32_t offset = plane.chunk->offset % std::max<uint32_t>(plane.maxsize, 1);
    // Without a stride the rows are taken as packed, 4 bytes a pixel: 7680 for a width of 1920.
    const int stride = plane.chunk->stride > 0 ? plane.chunk->stride : width * 4;
    // The whole picture must lie within the buffer before QImage reads it: 1920x1080 at 7680 bytes
    // a row needs offset + 8294400 <= maxsize, summed in 64 bits so that it cannot wrap. A mapped
    // picture that fails a check is dropped without an error or a count.
    if (plane.data && plane.chunk->size > 0 && !(plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)
        && format != QImage::Format_Invalid && offset + uint64_t(stride) * uint32_t(height) <= plane.maxsize) {
        const auto* pixels = static_cast<const uchar*>(plane.data) + offset;
        // A copy: the buffer goes back to the stream.
        const QImage wrapped(pixels, width, height, stride, format);
        // convertToFormat() to the same format would share the mapped memory, so RGB32 needs an
        // explicit copy().
        const QImage image =
            format == QImage::Format_RGB32 ? wrapped.copy() : wrapped.convertToFormat(QImage::Format_RGB32);
        std::lock_guard lock(state->mutex);
        state->latest = image;
        state->status.bufferType = dataTypeName(plane.type);
        if (state->status.frames++ == 0)
            state->status.firstFrameMs = state->opened.elapsed();
    } else if (!plane.data) {
        fail(state, QStringLiteral("a %1 buffer that is not mapped").arg(dataTypeName(plane.type)));
    }
    pw_stream_queue_buffer(state->stream, newest);
}

void onStateChanged(void* data, pw_stream_state, pw_stream_state now, const char* error)
{
    if (now == PW_STREAM_STATE_ERROR)
        fail(static_cast<State*>(data), QStringLiteral("stream error: ") + QString::fromUtf8(error ? error : "?"));
}

void onCoreError(void* data, uint32_t id, int, int result, const char* message)
{
    // Errors about other objects carry their own id and are ignored. The result is a negative
    // errno value, hence the minus.
    if (id == PW_ID_CORE)
        fail(static_cast<State*>(data), QStringLiteral("PipeWire: %1 (%2)")
                                            .arg(QString::fromUtf8(message ? message : "?"))
                                            .arg(QString::fromLocal8Bit(strerror(-result))));
}

const pw_stream_events& streamEvents()
{
    // Static, because the listener keeps a pointer to the table for as long as it is attached.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = onStateChanged;
        e.param_changed = onParamChanged;
        e.process = onProcess;
        return e;
    }();
    return events;
}

const pw_core_events& coreEvents()
{
    static const pw_core_events events = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = onCoreError;
        return e;
    }();
    return events;
}
}

PipeWireFrameReader::PipeWireFrameReader() : m_state(std::make_unique<State>())
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
}

PipeWireFrameReader::~PipeWireFrameReader()
{
    close();
}

// Returns once the connection is requested; format, pictures or a later refusal come through the
// callbacks. After a failure, close() or the next open() frees the parts already made.
bool PipeWireFrameReader::open(int remoteFd, quint32 node)
{
    close();
    m_state = std::make_unique<State>();
    State* state = m_state.get();
    state->loop = pw_thread_loop_new("korvanta-pw-reader", nullptr);
    state->context = state->loop ? pw_context_new(pw_thread_loop_get_loop(state->loop), nullptr, 0) : nullptr;
    // PipeWire has not been given the descriptor yet, so it is closed here;
    // pw_context_connect_fd() takes it over, even when connecting fails.
    if (!state->context || pw_thread_loop_start(state->loop) < 0) {
        ::close(remoteFd);
        fail(state, QStringLiteral("no PipeWire loop"));
        return false;
    }
    state->opened.start();
    // The thread already runs, so the lock holds back the callbacks until listeners and stream are
    // set up.
    pw_thread_loop_lock(state->loop);
    state->core = pw_context_connect_fd(state->context, remoteFd, nullptr, 0);
    if (!state->core) {
        pw_thread_loop_unlock(state->loop);
        fail(state, QStringLiteral("cannot connect to the PipeWire remote: ") + QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    pw_core_add_listener(state->core, &state->coreListener, &coreEvents(), state);
    state->stream = pw_stream_new(state->core, "korvanta-test-reader",
                                  pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                    PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(state->stream, &state->streamListener, &streamEvents(), state);

    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle defaultSize{1920, 1080}, minSize{1, 1}, maxSize{16384, 16384};
    spa_fraction defaultRate{30, 1}, minRate{0, 1}, maxRate{1000, 1};
    const spa_pod* params[1];
    // The first of the five format ids is the default and the other four are the choices, so BGRx
    // stands twice. Size and rate give default, minimum and maximum.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
    const int connected = pw_stream_connect(state->stream, PW_DIRECTION_INPUT, node,
                                            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                            params, 1);
    pw_thread_loop_unlock(state->loop);
    if (connected < 0) {
        fail(state, QStringLiteral("cannot connect the stream: ") + QString::fromLocal8Bit(strerror(-connected)));
        return false;
    }
    return true;
}

// Without a loop there is nothing to free, so a repeated call does nothing. It must not run on the
// loop's own thread, which it waits for.
void PipeWireFrameReader::close()
{
    State* state = m_state.get();
    if (!state->loop)
        return;
    pw_thread_loop_lock(state->loop);
    if (state->stream) {
        // The hooks go first, so that destroying the stream and the core calls nothing back.
        spa_hook_remove(&state->streamListener);
        pw_stream_destroy(state->stream);
    }
    if (state->core) {
        spa_hook_remove(&state->coreListener);
        pw_core_disconnect(state->core);
    }
    // Unlocked before the stop, which joins the thread; that thread needs the lock to finish.
    pw_thread_loop_unlock(state->loop);
    pw_thread_loop_stop(state->loop);
    if (state->context)
        pw_context_destroy(state->context);
    pw_thread_loop_destroy(state->loop);
    state->stream = nullptr;
    state->core = nullptr;
    state->context = nullptr;
    state->loop = nullptr;
}

QImage PipeWireFrameReader::waitForFrame(int timeoutMs)
{
    // An earlier error ends the wait at once with a null picture. Otherwise the newest picture is
    // returned: with 5 seen and two more arriving between checks, that is the seventh.
    const int seen = status().frames;
    TestEnvironment::waitFor(
        [&] {
            const Status now = status();
            return now.frames > seen || !now.error.isEmpty();
        },
        timeoutMs);
    return status().frames > seen ? latestFrame() : QImage();
}

QImage PipeWireFrameReader::latestFrame() const
{
    // The returned QImage shares its pixels cheaply; onProcess replaces latest instead of drawing
    // into it, so the caller's picture does not change.
    std::lock_guard lock(m_state->mutex);
    return m_state->latest;
}

PipeWireFrameReader::Status PipeWireFrameReader::status() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->status;
}
