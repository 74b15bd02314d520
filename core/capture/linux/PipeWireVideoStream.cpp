/*
 * Receives a portal's screen-cast node as a PipeWire stream and hands its pictures to a callback.
 * connect() offers the formats; formatChanged() stores the agreed one, sets up the readers and
 * answers with the buffer parameters; process() then reads the newest picture from each batch of
 * buffers. m_modifiers is the offer's shared state: offerImportedLayouts() extends it,
 * dropModifier() shortens it, and both send the offer again to start a new negotiation. An error
 * or a disconnection ends in fail(), which reports once.
 */
#include "capture/linux/PipeWireVideoStream.h"

#include "capture/linux/EglDmaBufImporter.h"
#include "capture/linux/PipeWireBufferParams.h"
#include "capture/linux/PipeWireConnection.h"
#include "capture/linux/PipeWireCursorReader.h"
#include "capture/linux/PipeWirePictureReader.h"

#include <QDebug>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Room for the EnumFormat parameters with every modifier a driver lists.
constexpr std::size_t kParamBytes = 16384;

QString formatName(std::uint32_t format)
{
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return QStringLiteral("BGRx");
    case SPA_VIDEO_FORMAT_BGRA: return QStringLiteral("BGRA");
    case SPA_VIDEO_FORMAT_RGBx: return QStringLiteral("RGBx");
    case SPA_VIDEO_FORMAT_RGBA: return QStringLiteral("RGBA");
    default: return QString::number(format);
    }
}
}

PipeWireVideoStream::PipeWireVideoStream(PipeWireConnection& connection, const PortalStream& portal, int fps,
                                         Callbacks callbacks)
    : m_connection(connection)
    , m_portal(portal)
    , m_fps(fps)
    , m_callbacks(std::move(callbacks))
    , m_reader(std::make_unique<PipeWirePictureReader>())
    , m_cursor(std::make_unique<PipeWireCursorReader>(portal.desktopGeometry))
{
    // Linear buffers can be mapped and read without a graphics driver, so they are on offer from
    // the start.
    for (std::uint32_t format : PipeWireVideoFormats::supportedFormats())
        m_modifiers[format] = {PipeWireVideoFormats::kLinearModifier};
}

PipeWireVideoStream::~PipeWireVideoStream()
{
    disconnect();
}

const pw_stream_events& PipeWireVideoStream::events()
{
    // One table can serve all streams: the lambdas capture nothing and reach their object through
    // data, the pointer given to pw_stream_add_listener().
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
            static_cast<PipeWireVideoStream*>(data)->stateChanged(state, error);
        };
        e.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
            if (id == SPA_PARAM_Format)
                static_cast<PipeWireVideoStream*>(data)->formatChanged(param);
        };
        // The reader finds mappings by this address, so the entry must go before another buffer
        // can appear at the same place.
        e.remove_buffer = [](void* data, pw_buffer* buffer) {
            static_cast<PipeWireVideoStream*>(data)->m_reader->forget(buffer->buffer);
        };
        e.process = [](void* data) { static_cast<PipeWireVideoStream*>(data)->process(); };
        return e;
    }();
    return events;
}

bool PipeWireVideoStream::connect(QString* error)
{
    pw_properties* properties = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "Screen", nullptr);
    // pw_stream_new() takes ownership of the properties, even when it fails, so they are not freed
    // here.
    m_stream = pw_stream_new(m_connection.core(), "Korvanta screen capture", properties);
    if (!m_stream) {
        *error = QStringLiteral("无法创建 PipeWire 流: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Added before connecting, so that the first state changes are heard too.
    pw_stream_add_listener(m_stream, &m_listener, &events(), this);
    // The pods in params point into this memory, which must therefore live until
    // pw_stream_connect() has returned.
    std::vector<std::uint8_t> memory(kParamBytes);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory.data(), std::uint32_t(memory.size()));
    std::vector<const spa_pod*> params = PipeWireVideoFormats::enumFormats(&builder, m_fps, m_modifiers);
    // Never linked to another node once this one goes: a screen cast shows what was chosen.
    const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS
                                       | PW_STREAM_FLAG_DONT_RECONNECT);
    const int result = pw_stream_connect(m_stream, PW_DIRECTION_INPUT, m_portal.nodeId, flags,
                                         params.data(), std::uint32_t(params.size()));
    // The stream stays in m_stream after a failure; disconnect() or the destructor destroys it.
    if (result < 0) {
        *error = QStringLiteral("PipeWire 流连接失败: %1").arg(QString::fromUtf8(spa_strerror(result)));
        return false;
    }
    return true;
}

// Widens the offer by what the graphics driver can import. True means that a new offer went out
// and another format may follow; false means that nothing changed, because it was tried before,
// there is no stream, no importer could be made, or the driver added nothing.
bool PipeWireVideoStream::offerImportedLayouts()
{
    if (m_importTried || !m_stream)
        return false;
    // Set before the attempt, so that a driver that failed once is not brought up again.
    m_importTried = true;
    // Only now: bringing a graphics driver up costs memory and time that shared memory never needs.
    QString why;
    m_importer = EglDmaBufImporter::create(&why);
    if (!m_importer) {
        qInfo().noquote() << QStringLiteral("[Screen][Wayland] 节点未提供可读的画面格式，DMA-BUF 仍只接受线性布局: %1").arg(why);
        return false;
    }
    bool added = false;
    for (std::uint32_t format : PipeWireVideoFormats::supportedFormats()) {
        std::vector<std::uint64_t>& list = m_modifiers[format];
        for (std::uint64_t modifier : m_importer->modifiers(PipeWireVideoFormats::drmFourcc(format))) {
            // Linear is in the list already, so a driver that reports it as well does not get it
            // offered twice, and a driver that reports nothing else leaves the offer as it was.
            if (std::find(list.begin(), list.end(), modifier) == list.end()) {
                list.push_back(modifier);
                added = true;
            }
        }
    }
    // The reader gets the importer before the wider offer goes out; a buffer in one of the new
    // layouts would otherwise end as ImportFailed and cost that modifier its place.
    m_reader->setImporter(m_importer.get());
    qInfo().noquote() << QStringLiteral("[Screen][Wayland] 改为同时接受图形驱动可导入的 DMA-BUF 布局 (node=%1)").arg(m_portal.nodeId);
    if (added)
        updateEnumFormats();
    return added;
}

void PipeWireVideoStream::disconnect()
{
    if (!m_stream)
        return;
    // The listener goes first because destroying a connected stream changes its state to
    // unconnected, which stateChanged() would report as a failure.
    spa_hook_remove(&m_listener);
    pw_stream_destroy(m_stream);
    m_stream = nullptr;
    m_format.reset();
}

void PipeWireVideoStream::stateChanged(int state, const char* error)
{
    qInfo().noquote() << QStringLiteral("[Screen][Wayland] PipeWire 流状态: %1 (node=%2)")
                             .arg(QString::fromUtf8(pw_stream_state_as_string(pw_stream_state(state))))
                             .arg(m_portal.nodeId);
    // Stored before the wake, so that whoever looks at it afterwards sees the new state.
    m_streaming = state == PW_STREAM_STATE_STREAMING;
    m_connection.wake();
    if (state == PW_STREAM_STATE_ERROR)
        fail(QStringLiteral("PipeWire 流出错: %1").arg(QString::fromUtf8(error ? error : "unknown")));
    else if (state == PW_STREAM_STATE_UNCONNECTED)
        fail(QStringLiteral("PipeWire 流已断开"));
}

void PipeWireVideoStream::formatChanged(const spa_pod* param)
{
    // A null parameter means that the format was cleared, as happens between two negotiations.
    if (!param) {
        m_format.reset();
        return;
    }
    const std::optional<PipeWireVideoFormats::Negotiated> format = PipeWireVideoFormats::parse(param);
    if (!format) {
        // This puts the stream into its error state, which comes back through stateChanged() and
        // ends in fail().
        pw_stream_set_error(m_stream, -EINVAL, "不支持的视频格式");
        return;
    }
    // The producer allocates and will announce the modifier it chose.
    if (format->modifierPending)
        return;
    // Compared before m_format is overwritten below. After a cleared format there is no old size,
    // so the log then speaks of a new format rather than of a resize.
    const bool resized = m_format && m_format->size != format->size;
    m_format = format;
    m_reader->setFormat(*format);
    // The whole frame stands in until process() learns the crop of the first picture in this
    // format.
    m_cursor->setVisibleRect(QRect(QPoint(0, 0), format->size));
    const QString layout = format->modifier ? QStringLiteral("DMA-BUF modifier 0x%1").arg(*format->modifier, 0, 16)
                                            : QStringLiteral("共享内存");
    qInfo().noquote() << QStringLiteral("[Screen][Wayland] %1: %2x%3 %4 (%5)")
                             .arg(resized ? QStringLiteral("流尺寸已变化") : QStringLiteral("流格式"))
                             .arg(format->size.width())
                             .arg(format->size.height())
                             .arg(formatName(format->format), layout);
    // Buffers are agreed on only after the format: whether a modifier is set decides the kind of
    // memory asked for, and the portal's cursor mode whether cursor metadata is wanted. As in
    // connect(), the memory has to outlive the call that takes the pods.
    std::vector<std::uint8_t> memory(4096);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory.data(), std::uint32_t(memory.size()));
    std::vector<const spa_pod*> params
        = PipeWireBufferParams::build(&builder, format->modifier.has_value(), m_portal.cursorAsMetadata);
    pw_stream_update_params(m_stream, params.data(), std::uint32_t(params.size()));
    m_connection.wake();
}

void PipeWireVideoStream::process()
{
    // Only the newest picture is kept; every buffer's cursor is read, in order, so no shape
    // that came with an older one is missed.
    pw_buffer* newest = nullptr;
    // With a picture, a cursor update and another picture waiting, the update goes back at once,
    // the first picture goes back when the second is found, and the second is read after the loop.
    // So each buffer taken is queued again exactly once.
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream)) {
        if (m_portal.cursorAsMetadata)
            m_cursor->read(buffer->buffer);
        if (!PipeWirePictureReader::hasPicture(buffer->buffer)) {
            pw_stream_queue_buffer(m_stream, buffer);
            continue;
        }
        if (newest)
            pw_stream_queue_buffer(m_stream, newest);
        newest = buffer;
    }
    if (!newest)
        return;
    PixelBufferRef picture;
    const PipeWirePictureReader::Result result = m_reader->read(newest->buffer, &picture);
    // Returned whatever the result, and before the callback runs: the picture is a copy, so a slow
    // consumer does not keep the buffer from the producer.
    pw_stream_queue_buffer(m_stream, newest);
    switch (result) {
    case PipeWirePictureReader::Result::Picture:
        if (!m_sawPicture)
            qInfo().noquote() << QStringLiteral("[Screen][Wayland] 收到首帧 %1x%2 (node=%3)")
                                     .arg(picture->width())
                                     .arg(picture->height())
                                     .arg(m_portal.nodeId);
        m_sawPicture = true;
        // Set before the picture is handed on, so that the cursor reader already has this
        // picture's crop when the callback runs.
        m_cursor->setVisibleRect(m_reader->lastVisibleRect());
        if (m_callbacks.picture)
            m_callbacks.picture(std::move(picture));
        break;
    case PipeWirePictureReader::Result::Unreadable:
        // Logged once per stream object, since the same fault is likely to come back with each
        // frame; the busy warning below works the same way.
        if (!m_warnedUnreadable)
            qWarning().noquote() << QStringLiteral("[Screen][Wayland] 帧的内存描述与其大小不符，跳过 (node=%1)").arg(m_portal.nodeId);
        m_warnedUnreadable = true;
        break;
    case PipeWirePictureReader::Result::ImportFailed:
        dropModifier();
        break;
    case PipeWirePictureReader::Result::Busy:
        if (!m_warnedBusy)
            qWarning().noquote() << QStringLiteral("[Screen][Wayland] 帧缓冲均被占用，跳过帧 (in flight: %1)")
                                        .arg(PipeWirePictureReader::kMaxPicturesInFlight);
        m_warnedBusy = true;
        break;
    case PipeWirePictureReader::Result::NoPicture:
        break;
    }
}

void PipeWireVideoStream::dropModifier()
{
    // More buffers in the failed layout may arrive before the new format does. The first failure
    // has reset m_format, so the later ones stop here and do not start another negotiation.
    if (!m_format || !m_format->modifier)
        return;
    std::vector<std::uint64_t>& list = m_modifiers[m_format->format];
    // With linear and one imported modifier in the list, a failure of the second leaves linear.
    // Should linear fail too, the list is empty and enumFormats() offers this format in shared
    // memory alone. Removing the modifier is what keeps the next negotiation from settling on it
    // again.
    list.erase(std::remove(list.begin(), list.end(), *m_format->modifier), list.end());
    qWarning().noquote() << QStringLiteral("[Screen][Wayland] DMA-BUF 导入失败 (modifier 0x%1)，改用其他格式重新协商")
                                .arg(*m_format->modifier, 0, 16);
    m_format.reset();
    updateEnumFormats();
}

// Sends the complete offer built from m_modifiers, not just the change, so shared memory stays in
// it and still comes first.
void PipeWireVideoStream::updateEnumFormats()
{
    std::vector<std::uint8_t> memory(kParamBytes);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory.data(), std::uint32_t(memory.size()));
    std::vector<const spa_pod*> params = PipeWireVideoFormats::enumFormats(&builder, m_fps, m_modifiers);
    pw_stream_update_params(m_stream, params.data(), std::uint32_t(params.size()));
}

void PipeWireVideoStream::fail(const QString& why)
{
    // An error is often followed by a disconnection, and both lead here; the first reason is the
    // one reported. The flag is set before the wake and the callback, so both find the stream
    // marked as failed.
    if (m_failed)
        return;
    m_failed = true;
    qWarning().noquote() << QStringLiteral("[Screen][Wayland] 屏幕共享流结束: %1 (node=%2)").arg(why).arg(m_portal.nodeId);
    m_connection.wake();
    if (m_callbacks.failed)
        m_callbacks.failed(why);
}
