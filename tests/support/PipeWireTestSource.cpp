/*
 * Plays the producer of a screen cast: it offers one video format at one size, allocates the
 * buffers itself and runs the graph whenever it has a picture to send. Once a consumer links,
 * formatChanged() describes the buffers, addBuffer() gives them memory, and push() waits for a
 * free one, fills it through send() and triggers a cycle. A timer on the loop's thread runs
 * further cycles and sends the current picture again where it is owed. Stream events, timer and
 * test calls share one State, guarded by the thread loop's lock. start() has to come before any
 * push or resize, which otherwise return false.
 */
#include "PipeWireTestSource.h"

#include "PipeWireTestServer.h"
#include "capture/linux/PipeWireConnection.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kCursorRoom = 128; // the largest cursor bitmap side sent
// After a push the graph is run a few more times, one cycle at a time (a trigger while a cycle
// runs can cut that cycle short): a cycle that finds the consumer not yet in the graph (a link
// just made or renegotiated) leaves the picture waiting for the next one.
constexpr int kExtraCycles = 6;
// Six ticks 30 ms apart keep the graph going for about 180 ms after a send.
constexpr int kExtraCycleMs = 30;

// SPA names these formats by the order of the bytes in memory, not by their place in a 32-bit
// word.
std::uint32_t spaFormat(PipeWireTestSource::PixelFormat format)
{
    switch (format) {
    case PipeWireTestSource::PixelFormat::BGRx: return SPA_VIDEO_FORMAT_BGRx;
    case PipeWireTestSource::PixelFormat::BGRA: return SPA_VIDEO_FORMAT_BGRA;
    case PipeWireTestSource::PixelFormat::RGBx: return SPA_VIDEO_FORMAT_RGBx;
    case PipeWireTestSource::PixelFormat::RGBA: return SPA_VIDEO_FORMAT_RGBA;
    }
    return SPA_VIDEO_FORMAT_BGRx;
}

// The picture's bytes in the stream's order; the padding byte of the x formats is left 0, as
// nothing may read it as alpha.
QImage inStreamOrder(const QImage& picture, PipeWireTestSource::PixelFormat format)
{
    const bool redFirst = format == PipeWireTestSource::PixelFormat::RGBx || format == PipeWireTestSource::PixelFormat::RGBA;
    // Format_RGBA8888 has red first in memory on every machine. Format_ARGB32 is a 32-bit word,
    // which a little-endian machine stores as blue, green, red, alpha.
    QImage image = picture.convertToFormat(redFirst ? QImage::Format_RGBA8888 : QImage::Format_ARGB32);
    if (format == PipeWireTestSource::PixelFormat::BGRx || format == PipeWireTestSource::PixelFormat::RGBx) {
        for (int y = 0; y < image.height(); ++y) {
            // scanLine() detaches the image, so clearing the fourth byte never reaches the picture
            // the caller passed in.
            std::uint8_t* line = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                line[4 * x + 3] = 0;
        }
    }
    return image;
}

// Room for the two headers and the largest bitmap, 128 * 128 * 4 = 65536 bytes of pixels.
// writeCursor() leaves out larger bitmaps because they would not fit here.
int cursorMetaSize()
{
    return int(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + kCursorRoom * kCursorRoom * 4;
}
}

// Everything the stream's callbacks and the public methods share. Once the loop runs, its methods
// expect the loop's lock to be held; callbacks on the loop's own thread already have it.
struct PipeWireTestSource::State
{
    Options options;
    QSize size;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_source* cycleTimer = nullptr;
    int extraCycles = 0;
    // Set by runGraph() and cleared by trigger_done, or by the timer when a cycle takes too long.
    bool cycleRunning = false;
    int cycleTicks = 0; // timer ticks the running cycle has taken
    // The picture the node shows, sent again to buffers made anew and to a link that starts
    // streaming, as a compositor records a frame for them.
    QImage current;
    Chunk currentChunk = Chunk::Picture;
    bool hasCurrent = false;
    // Set when a buffer is added or the stream starts streaming; cleared once the timer has found
    // a free buffer for the resend.
    bool resendPending = false;
    pw_stream_state streamState = PW_STREAM_STATE_UNCONNECTED;
    // Lags behind size after a resize until the consumer has taken the new format. Pictures are
    // sent only while the two are equal.
    QSize negotiatedSize;
    // The buffers there are; only those made for the current format may be filled.
    std::set<pw_buffer*> buffers;
    Cursor cursor;
    bool cursorSet = false;
    Lie lie = Lie::None;
    QImage sentBitmap;
    bool sentBitmapRedFirst = true;
    int pushed = 0;
    std::uint64_t sequence = 0;

    // Tells buffers of the current format from older ones by their exact memory size. A buffer
    // that got no memory never fits.
    bool fits(pw_buffer* buffer) const
    {
        const spa_data& data = buffer->buffer->datas[0];
        return data.data && data.maxsize == bytes();
    }
    bool hasBuffers() const
    {
        return std::any_of(buffers.begin(), buffers.end(), [this](pw_buffer* b) { return fits(b); });
    }

    // With the default options a row takes 320 * 4 + 64 = 1344 bytes, and the whole buffer 256 +
    // 1344 * 240 = 322816.
    int stride() const { return negotiatedSize.width() * 4 + options.rowPadding; }
    std::size_t bytes() const { return std::size_t(options.offset) + std::size_t(stride()) * std::size_t(negotiatedSize.height()); }

    // Builds the single format on offer, with a fixed size. A frame rate of 0/1 stands for a
    // variable rate, with 60 as its ceiling. The result lies in the builder's memory, which must
    // outlive its use.
    const spa_pod* enumFormat(spa_pod_builder* b) const
    {
        spa_pod_frame object{};
        spa_pod_builder_push_object(b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
        const spa_rectangle rectangle{std::uint32_t(size.width()), std::uint32_t(size.height())};
        const spa_fraction variable{0, 1};
        const spa_fraction maximum{60, 1};
        spa_pod_builder_add(b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
                            SPA_FORMAT_VIDEO_format, SPA_POD_Id(spaFormat(options.format)),
                            SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&rectangle),
                            SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&variable),
                            SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_Fraction(&maximum), 0);
        if (options.memory != Memory::MemFd) {
            // Intel's Y tiling, a layout only an import reads.
            constexpr std::int64_t kTiled = (std::int64_t(0x01) << 56) | 2;
            // Mandatory means that a consumer which names no modifier of its own cannot agree on
            // this format, instead of silently ignoring the layout.
            spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_modifier, SPA_POD_PROP_FLAG_MANDATORY);
            spa_pod_builder_long(b, options.memory == Memory::LinearDmaBuf ? 0 : kTiled);
        }
        return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &object));
    }

    // Answers an agreed format with the buffers and metadata wanted for it. When the format is
    // cleared param is null, and the last negotiated size is kept.
    void formatChanged(const spa_pod* param)
    {
        spa_video_info_raw info{};
        if (!param || spa_format_video_raw_parse(param, &info) < 0)
            return;
        negotiatedSize = QSize(int(info.size.width), int(info.size.height));
        std::uint8_t memory[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(memory, sizeof(memory));
        std::vector<const spa_pod*> params;
        // The data type is a mask with one bit per allowed type, hence the shift.
        const int dataType = options.memory == Memory::MemFd ? (1 << SPA_DATA_MemFd) : (1 << SPA_DATA_DmaBuf);
        params.push_back(static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
            SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
            SPA_PARAM_BUFFERS_size, SPA_POD_Int(int(bytes())),
            SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride()),
            SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(dataType))));
        const auto meta = [&b](std::uint32_t type, int size) {
            return static_cast<const spa_pod*>(spa_pod_builder_add_object(
                &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(type),
                SPA_PARAM_META_size, SPA_POD_Int(size)));
        };
        // Metadata has to be asked for here to be present in the buffers; send() and writeCursor()
        // look each kind up and skip what is not there.
        params.push_back(meta(SPA_META_Header, sizeof(spa_meta_header)));
        if (options.crop)
            params.push_back(meta(SPA_META_VideoCrop, sizeof(spa_meta_region)));
        if (options.cursorMetadata)
            params.push_back(meta(SPA_META_Cursor, cursorMetaSize()));
        pw_stream_update_params(stream, params.data(), std::uint32_t(params.size()));
        // Wakes a resize() or push() that waits for the new size.
        pw_thread_loop_signal(loop, false);
    }

    // Called for each new buffer because the stream was connected with
    // PW_STREAM_FLAG_ALLOC_BUFFERS. A buffer whose memory cannot be made is not entered in the
    // set, so hasBuffers() does not count it.
    void addBuffer(pw_buffer* buffer)
    {
        spa_data& data = buffer->buffer->datas[0];
        const std::size_t size = bytes();
        const int fd = memfd_create("korvanta-test-frame", MFD_CLOEXEC);
        if (fd < 0)
            return;
        void* memory = MAP_FAILED;
        // A new memfd is empty; it must get its length before the mapping is touched, or the first
        // write would raise SIGBUS.
        if (ftruncate(fd, off_t(size)) == 0)
            memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return;
        }
        data.type = options.memory == Memory::MemFd ? SPA_DATA_MemFd : SPA_DATA_DmaBuf;
        data.flags = SPA_DATA_FLAG_READWRITE;
        // The descriptor and the mapping now belong to the buffer until removeBuffer() gives both
        // back.
        data.fd = fd;
        data.mapoffset = 0;
        data.maxsize = std::uint32_t(size);
        data.data = memory;
        buffers.insert(buffer);
        // A new buffer holds no picture yet, so the timer is asked to send the current one again.
        resendPending = true;
        startExtraCycles();
        pw_thread_loop_signal(loop, false);
    }

    // Undoes addBuffer(). maxsize still holds the length that was mapped, and the reset fields
    // keep a second call from unmapping or closing twice.
    void removeBuffer(pw_buffer* buffer)
    {
        spa_data& data = buffer->buffer->datas[0];
        if (data.data) {
            munmap(data.data, data.maxsize);
            data.data = nullptr;
        }
        if (data.fd >= 0) {
            close(int(data.fd));
            data.fd = -1;
        }
        buffers.erase(buffer);
    }

    // Fills a buffer with the current picture and runs the graph; the bitmap goes along when it
    // changed, or always on a resend.
    void send(pw_buffer* buffer, bool resend)
    {
        spa_buffer* spa = buffer->buffer;
        spa_data& data = spa->datas[0];
        // A picture kept from before a resize is stretched to the new size, without regard to its
        // proportions.
        const QImage image = inStreamOrder(current.size() == negotiatedSize ? current : current.scaled(negotiatedSize),
                                           options.format);
        auto* memory = static_cast<std::uint8_t*>(data.data);
        // Fills the lead-in and the row padding with a fixed pattern, so a reader that ignores
        // offset or stride picks up bytes that are not the picture's.
        std::memset(memory, 0x5a, bytes());
        // Row y starts at offset + y * stride. With the defaults, row 2 starts at 256 + 2 * 1344 =
        // 2944, and 1280 bytes are copied there.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(memory + options.offset + std::size_t(y) * std::size_t(stride()), image.constScanLine(y),
                        std::size_t(image.width()) * 4);
        data.chunk->offset = std::uint32_t(options.offset);
        data.chunk->stride = stride();
        // The size counts from the chunk's offset, so the defaults give 322816 - 256 = 322560.
        // Zero tells the consumer that only the metadata is new.
        data.chunk->size = currentChunk == Chunk::Empty ? 0 : std::uint32_t(bytes() - std::size_t(options.offset));
        data.chunk->flags = currentChunk == Chunk::Corrupted ? SPA_CHUNK_FLAG_CORRUPTED : SPA_CHUNK_FLAG_NONE;
        // Only the claim changes, the rows were copied with the true stride: 5376 instead of 1344
        // bytes a row puts most of 240 rows past the buffer's end.
        if (lie == Lie::StrideBeyondMemory)
            data.chunk->stride = stride() * 4;
        if (auto* header = static_cast<spa_meta_header*>(spa_buffer_find_meta_data(spa, SPA_META_Header, sizeof(spa_meta_header)))) {
            header->flags = 0;
            header->offset = 0;
            header->pts = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
            header->dts_offset = 0;
            // Counts resends too, so it can run ahead of pushedFrames().
            header->seq = sequence++;
        }
        if (auto* crop = static_cast<spa_meta_region*>(spa_buffer_find_meta_data(spa, SPA_META_VideoCrop, sizeof(spa_meta_region)))) {
            const QRect r = options.crop.value_or(QRect());
            crop->region = spa_region{spa_point{r.x(), r.y()}, spa_rectangle{std::uint32_t(r.width()), std::uint32_t(r.height())}};
        }
        // The metadata must be complete before the buffer is queued, as the buffer is the stream's
        // from then on.
        writeCursor(spa, resend);
        pw_stream_queue_buffer(stream, buffer);
        // A cycle that never finishes (the consumer went) holds no push up for long; the loop's
        // own thread (a resend) only comes here between cycles.
        if (!pw_thread_loop_in_thread(loop))
            waitLocked([this] { return !cycleRunning; }, 500);
        // The node drives its graph, so the queued buffer goes nowhere until a cycle is triggered.
        runGraph();
        startExtraCycles();
    }

    // Takes a buffer made for the current format, if one is free.
    pw_buffer* freeBuffer()
    {
        // Ends when a fitting buffer turns up or the stream has none left to give. Old buffers are
        // queued again rather than kept, so that none is lost to the stream.
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream)) {
            if (fits(buffer))
                return buffer;
            // Made for the format before: it goes back carrying nothing.
            buffer->buffer->datas[0].chunk->size = 0;
            pw_stream_queue_buffer(stream, buffer);
        }
        return nullptr;
    }

    // Writes the cursor into the buffer's metadata, with its bitmap only where the consumer needs
    // it. Returning early after the clearing leaves id 0, which says there is no cursor to show.
    void writeCursor(spa_buffer* buffer, bool resend)
    {
        spa_meta* meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
        if (!meta || meta->size < sizeof(spa_meta_cursor))
            return;
        auto* cursorMeta = static_cast<spa_meta_cursor*>(meta->data);
        std::memset(cursorMeta, 0, sizeof(spa_meta_cursor));
        if (!cursorSet || !cursor.visible)
            return;
        cursorMeta->id = 1;
        cursorMeta->position = spa_point{cursor.position.x(), cursor.position.y()};
        cursorMeta->hotspot = spa_point{cursor.hotspot.x(), cursor.hotspot.y()};
        const QImage& bitmap = cursor.bitmap;
        // An unchanged bitmap is left out and bitmap_offset stays 0, so the consumer keeps the one
        // it has. A resend may reach a consumer that never saw the bitmap, so it always counts as
        // changed.
        const bool changed = resend || bitmap != sentBitmap || cursor.bitmapRedFirst != sentBitmapRedFirst;
        if (bitmap.isNull() || !changed || bitmap.width() > kCursorRoom || bitmap.height() > kCursorRoom)
            return;
        // The metadata holds the cursor header, then the bitmap header, then the pixels. This
        // offset counts from the cursor header, the bitmap's own offset from the bitmap header.
        cursorMeta->bitmap_offset = sizeof(spa_meta_cursor);
        auto* bitmapMeta = reinterpret_cast<spa_meta_bitmap*>(reinterpret_cast<std::uint8_t*>(cursorMeta) + sizeof(spa_meta_cursor));
        const QImage pixels = bitmap.convertToFormat(cursor.bitmapRedFirst ? QImage::Format_RGBA8888_Premultiplied
                                                                           : QImage::Format_ARGB32_Premultiplied);
        bitmapMeta->format = cursor.bitmapRedFirst ? SPA_VIDEO_FORMAT_RGBA : SPA_VIDEO_FORMAT_BGRA;
        bitmapMeta->size = spa_rectangle{std::uint32_t(pixels.width()), std::uint32_t(pixels.height())};
        bitmapMeta->stride = pixels.width() * 4;
        bitmapMeta->offset = sizeof(spa_meta_bitmap);
        auto* out = reinterpret_cast<std::uint8_t*>(bitmapMeta) + sizeof(spa_meta_bitmap);
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(out + std::size_t(y) * std::size_t(bitmapMeta->stride), pixels.constScanLine(y), std::size_t(bitmapMeta->stride));
        // Remembers the bitmap as the test gave it, before conversion, since that is what the next
        // call compares with.
        sentBitmap = bitmap;
        sentBitmapRedFirst = cursor.bitmapRedFirst;
        // Done after the copy, so only the claimed height is too large. With 1000 bytes of
        // metadata and a stride of 128 it becomes 7 + 1 = 8 rows, or 1024 bytes.
        if (lie == Lie::BitmapBeyondMetadata)
            bitmapMeta->size.height = std::uint32_t(meta->size / std::size_t(bitmapMeta->stride) + 1);
    }

    bool waitLocked(const std::function<bool()>& ready, int timeoutMs)
    {
        return PipeWireConnection::waitUntil(loop, ready, timeoutMs);
    }

    // Triggers one cycle, and does nothing unless the stream is streaming. The flag is set before
    // the trigger, so that trigger_done can only come after it.
    void runGraph()
    {
        if (!stream || streamState != PW_STREAM_STATE_STREAMING)
            return;
        cycleRunning = true;
        cycleTicks = 0;
        pw_stream_trigger_process(stream);
    }

    // Starts the countdown over at six, however many ticks were left. The times are relative to
    // now: 30 ms is 30000000 ns.
    void startExtraCycles()
    {
        extraCycles = kExtraCycles;
        timespec first{0, kExtraCycleMs * 1000000L};
        timespec interval{0, kExtraCycleMs * 1000000L};
        pw_loop_update_timer(pw_thread_loop_get_loop(loop), cycleTimer, &first, &interval, false);
    }

    // Runs on the loop's thread. Each tick gives up on a stuck cycle, sends an owed picture if it
    // can, and otherwise triggers a plain cycle.
    static void onCycleTimer(void* data, uint64_t)
    {
        auto* self = static_cast<State*>(data);
        // A cycle that has not finished in two ticks never will (its consumer was being set up):
        // the next trigger starts the graph over.
        if (self->cycleRunning && ++self->cycleTicks > 2)
            self->cycleRunning = false;
        if (self->resendPending && self->hasCurrent && self->streamState == PW_STREAM_STATE_STREAMING
            && self->negotiatedSize == self->size && !self->cycleRunning) {
            // With no free buffer the resend stays pending and a later tick tries again. After a
            // send the tick is over, since send() has already run the graph and restarted the
            // countdown.
            if (pw_buffer* buffer = self->freeBuffer()) {
                self->resendPending = false;
                self->send(buffer, true);
                return;
            }
        }
        if (!self->cycleRunning)
            self->runGraph();
        // The timer ticks on past six while a resend is owed. Null times disarm it, and
        // startExtraCycles() can arm it again.
        if (--self->extraCycles <= 0 && !self->resendPending)
            pw_loop_update_timer(pw_thread_loop_get_loop(self->loop), self->cycleTimer, nullptr, nullptr, false);
    }

    // The listener keeps a pointer to this table, so it is a static that outlives every stream.
    static const pw_stream_events& events()
    {
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*) {
                auto* self = static_cast<State*>(data);
                self->streamState = state;
                if (state == PW_STREAM_STATE_STREAMING) {
                    // A link that has just begun to stream has not seen the current picture, even
                    // if its buffers are old.
                    self->resendPending = true;
                    self->startExtraCycles();
                }
                pw_thread_loop_signal(self->loop, false);
            };
            e.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
                if (id == SPA_PARAM_Format)
                    static_cast<State*>(data)->formatChanged(param);
            };
            e.add_buffer = [](void* data, pw_buffer* buffer) { static_cast<State*>(data)->addBuffer(buffer); };
            e.remove_buffer = [](void* data, pw_buffer* buffer) { static_cast<State*>(data)->removeBuffer(buffer); };
            // A buffer came back: a push that waits for one may go on.
            e.process = [](void* data) { pw_thread_loop_signal(static_cast<State*>(data)->loop, false); };
            e.trigger_done = [](void* data) {
                auto* self = static_cast<State*>(data);
                self->cycleRunning = false;
                pw_thread_loop_signal(self->loop, false);
            };
            return e;
        }();
        return events;
    }
};

PipeWireTestSource::PipeWireTestSource(const Options& options)
    : m_state(std::make_unique<State>())
{
    m_state->options = options;
    // Kept apart from the options because resize() changes it.
    m_state->size = options.size;
}

PipeWireTestSource::~PipeWireTestSource()
{
    stop();
}

// Starts the loop's thread, connects to the server and waits for the node. On failure, whatever
// was already made stays in the State until stop() releases it.
bool PipeWireTestSource::start(const QString& runtimeDir, QString* error)
{
    State& s = *m_state;
    pw_init(nullptr, nullptr);
    s.loop = pw_thread_loop_new("PipeWireTestSource", nullptr);
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    if (!s.context || pw_thread_loop_start(s.loop) < 0) {
        *error = QStringLiteral("no PipeWire loop");
        return false;
    }
    const int fd = PipeWireTestServer::connectTo(runtimeDir);
    if (fd < 0) {
        *error = QStringLiteral("no PipeWire server in %1").arg(runtimeDir);
        return false;
    }
    // The loop's thread is running by now, so PipeWire objects may only be touched under its lock.
    pw_thread_loop_lock(s.loop);
    // The context takes over the descriptor and closes it itself, also when connecting fails, so
    // it is not closed here.
    s.core = pw_context_connect_fd(s.context, fd, nullptr, 0);
    if (s.core) {
        s.stream = pw_stream_new(s.core, s.options.name.toUtf8().constData(),
                                 pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_ROLE, "Screen",
                                                   nullptr));
    }
    bool ok = s.stream != nullptr;
    if (ok) {
        // The timer must exist before the listener is added, because stream events arm it. It
        // stays idle until then.
        s.cycleTimer = pw_loop_add_timer(pw_thread_loop_get_loop(s.loop), &State::onCycleTimer, &s);
        pw_stream_add_listener(s.stream, &s.listener, &State::events(), &s);
        std::uint8_t memory[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(memory, sizeof(memory));
        const spa_pod* params[] = {s.enumFormat(&b)};
        // DRIVER lets this node start each graph cycle through a trigger; ALLOC_BUFFERS makes the
        // stream leave the buffers' memory to addBuffer().
        ok = pw_stream_connect(s.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                               pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_ALLOC_BUFFERS), params, 1)
            == 0;
    }
    // An error ends the wait at once instead of using up the 5 seconds, and is then told apart
    // from success by the second check.
    ok = ok && s.waitLocked([&s] {
        return s.streamState == PW_STREAM_STATE_ERROR
            || (s.streamState >= PW_STREAM_STATE_PAUSED && pw_stream_get_node_id(s.stream) != SPA_ID_INVALID);
    }, 5000) && s.streamState != PW_STREAM_STATE_ERROR;
    pw_thread_loop_unlock(s.loop);
    if (!ok)
        *error = QStringLiteral("the test source's node did not come up");
    return ok;
}

quint32 PipeWireTestSource::nodeId() const
{
    State& s = *m_state;
    if (!s.stream)
        return SPA_ID_INVALID;
    pw_thread_loop_lock(s.loop);
    const quint32 id = pw_stream_get_node_id(s.stream);
    pw_thread_loop_unlock(s.loop);
    return id;
}

// Sends one picture and remembers it for later resends. The buffer is taken inside the wait's
// condition, so a buffer the consumer returns late can still serve this push.
bool PipeWireTestSource::push(const QImage& picture, Chunk chunk, int timeoutMs)
{
    State& s = *m_state;
    if (!s.stream)
        return false;
    pw_thread_loop_lock(s.loop);
    pw_buffer* buffer = nullptr;
    const bool ready = s.waitLocked([&] {
        if (s.streamState != PW_STREAM_STATE_STREAMING || s.negotiatedSize != s.size || !s.hasBuffers())
            return false;
        buffer = s.freeBuffer();
        return buffer != nullptr;
    }, timeoutMs);
    // A buffer that was taken but cannot be used goes back to the stream, or it would be missing
    // from later pushes.
    if (!ready || !buffer || !buffer->buffer->datas[0].data) {
        if (buffer)
            pw_stream_queue_buffer(s.stream, buffer);
        pw_thread_loop_unlock(s.loop);
        return false;
    }
    // send() reads the picture and chunk kind from the State, so they are set first.
    s.current = picture;
    s.currentChunk = chunk;
    s.hasCurrent = true;
    s.send(buffer, false);
    ++s.pushed;
    pw_thread_loop_unlock(s.loop);
    return true;
}

bool PipeWireTestSource::pushColor(const QColor& color, Chunk chunk, int timeoutMs)
{
    QImage image(size(), QImage::Format_ARGB32);
    image.fill(color);
    return push(image, chunk, timeoutMs);
}

void PipeWireTestSource::setLie(Lie lie)
{
    State& s = *m_state;
    // Before start() and after stop() there is no loop, hence no lock to take and no other thread
    // to keep out.
    if (s.loop)
        pw_thread_loop_lock(s.loop);
    s.lie = lie;
    if (s.loop)
        pw_thread_loop_unlock(s.loop);
}

// Only stores the cursor. It travels with the next buffer sent, and a push of Chunk::Empty
// delivers it without a new picture.
void PipeWireTestSource::setCursor(const Cursor& cursor)
{
    State& s = *m_state;
    if (s.loop)
        pw_thread_loop_lock(s.loop);
    s.cursor = cursor;
    s.cursorSet = true;
    if (s.loop)
        pw_thread_loop_unlock(s.loop);
}

// Offers the new size and waits for a consumer to agree and for buffers that match. After a
// timeout the new size stays on offer, and pushes wait until it is taken up.
bool PipeWireTestSource::resize(const QSize& size, int timeoutMs)
{
    State& s = *m_state;
    if (!s.stream)
        return false;
    pw_thread_loop_lock(s.loop);
    // Set before the format is built, as enumFormat() reads it. From here on no picture is sent
    // until the negotiated size has caught up.
    s.size = size;
    std::uint8_t memory[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(memory, sizeof(memory));
    const spa_pod* params[] = {s.enumFormat(&b)};
    pw_stream_update_params(s.stream, params, 1);
    const bool ok = s.waitLocked([&s] { return s.negotiatedSize == s.size && s.hasBuffers(); }, timeoutMs);
    pw_thread_loop_unlock(s.loop);
    return ok;
}

QSize PipeWireTestSource::size() const
{
    return m_state->size;
}

// Counts successful pushes, without the timer's resends.
int PipeWireTestSource::pushedFrames() const
{
    return m_state->pushed;
}

// Takes everything down from the stream outwards to the loop. Each step checks what exists, so it
// also cleans up after a start() that failed halfway.
void PipeWireTestSource::stop()
{
    State& s = *m_state;
    if (!s.loop)
        return;
    pw_thread_loop_lock(s.loop);
    // The timer goes first, so no tick can reach a stream that is being destroyed.
    if (s.cycleTimer) {
        pw_loop_destroy_source(pw_thread_loop_get_loop(s.loop), s.cycleTimer);
        s.cycleTimer = nullptr;
    }
    if (s.stream) {
        // A trigger still queued on the data thread must not run on a stream that is gone.
        pw_loop_invoke(pw_data_loop_get_loop(pw_context_get_data_loop(s.context)),
                       [](spa_loop*, bool, uint32_t, const void*, size_t, void*) { return 0; }, 0, nullptr, 0, true,
                       nullptr);
        // With the listener still on, so the buffers' memory is given back as they go.
        pw_stream_destroy(s.stream);
        s.stream = nullptr;
    }
    if (s.core) {
        pw_core_disconnect(s.core);
        s.core = nullptr;
    }
    // Stopping joins the loop's thread, which needs this lock to finish; holding it here would
    // deadlock.
    pw_thread_loop_unlock(s.loop);
    pw_thread_loop_stop(s.loop);
    // The context was built on this loop, so it has to go before the loop does.
    if (s.context)
        pw_context_destroy(s.context);
    s.context = nullptr;
    pw_thread_loop_destroy(s.loop);
    // A null loop is what makes a second stop() return at once.
    s.loop = nullptr;
}
