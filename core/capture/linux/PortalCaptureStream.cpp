/*
 * Starts a screen or window stream in a fixed order: find the asked screen, go through the portal
 * with the kept restore token, place the granted stream on the desktop, store the new token, then
 * start a PipeWireCaptureStream on a duplicated descriptor. stop() first silences the portal's
 * Closed handler and then stops the inner stream. Two locks divide the shared state: the guard's
 * mutex covers what the Closed handler touches, m_mutex the inner stream, frame rate and grid
 * origin, which may be set before the inner stream exists.
 */
#include "capture/linux/PortalCaptureStream.h"

#include "capture/linux/PipeWireCaptureStream.h"
#include "capture/linux/PortalSession.h"
#include "capture/linux/PortalStream.h"
#include "capture/linux/RestoreTokenStore.h"
#include "capture/linux/ScreenCastPortal.h"
#include "capture/linux/ScreenCastProperties.h"

#include <QDebug>

#include <cerrno>
#include <fcntl.h>

// Lets the portal's Closed end the stream until the stream is stopped; the lock keeps a Closed
// already under way from reaching a stream that has stopped.
struct PortalCaptureStream::Guard
{
    std::mutex mutex;
    bool stopped = false;
    // stop() empties this, so the caller's callback is let go even if the session's handler still
    // holds the guard.
    std::function<void(const QString&)> failed;
};

PortalCaptureStream::PortalCaptureStream(Request request)
    : m_request(std::move(request))
    , m_guard(std::make_shared<Guard>())
    , m_fps(m_request.fps)
{
}

PortalCaptureStream::~PortalCaptureStream()
{
    stop();
}

// Window streams share one key whatever the index; an index outside the list falls back to the
// requested screen name.
QString PortalCaptureStream::keyOf(int screenIndex) const
{
    if (m_request.sourceType == ScreenCastProperties::kWindow)
        return RestoreTokenStore::windowKey();
    const QString name = screenIndex >= 0 && screenIndex < m_request.screens.size() ? m_request.screens.at(screenIndex).name
                                                                                    : m_request.screenName;
    return RestoreTokenStore::displayKey(name);
}

int PortalCaptureStream::place(PortalStream& portal, int requested)
{
    if (m_request.sourceType == ScreenCastProperties::kWindow) {
        // A window has no place on the desktop that a portal tells: its frames start at 0, 0.
        const qreal ratio = m_request.screens.isEmpty() ? 1.0 : m_request.screens.first().devicePixelRatio;
        // With no screens listed the ratio is 1.0. At ratio 2 a 1600x900 stream becomes an 800x450
        // rectangle.
        portal.devicePixelRatio = ratio;
        if (portal.size)
            portal.desktopGeometry = QRect(QPoint(0, 0), (QSizeF(*portal.size) / ratio).toSize());
        return -1;
    }
    // wlroots' portal puts every output at 0,0 (wlroots leaves wl_output's position unset): a
    // stream there is taken for the screen asked for when that has the stream's size.
    std::optional<QPoint> position = portal.position;
    // at() needs a valid index; start() has already returned for a display whose name matches no
    // screen.
    const ScreenSnapshot& asked = m_request.screens.at(requested);
    const QSize askedSize = (QSizeF(asked.geometry.size()) * asked.devicePixelRatio).toSize();
    // Asked for a 1920x1080 screen at 1920,0 with ratio 1, a stream reported at 0,0 with that size
    // loses its position here, so the screen at 0,0 is not taken on position alone.
    if (position == QPoint(0, 0) && asked.geometry.topLeft() != QPoint(0, 0) && (!portal.size || *portal.size == askedSize))
        position.reset();
    int chosen = ScreenSnapshot::indexOfStream(m_request.screens, position, portal.size, requested);
    if (chosen < 0) {
        qWarning() << "[Screen][Wayland] 无法确定流所在的显示器，按请求的显示器处理: position="
                   << portal.position.value_or(QPoint()) << "size=" << portal.size.value_or(QSize());
        chosen = requested;
    }
    portal.desktopGeometry = m_request.screens.at(chosen).geometry;
    portal.devicePixelRatio = m_request.screens.at(chosen).devicePixelRatio;
    return chosen;
}

bool PortalCaptureStream::start(const Handlers& handlers, CaptureStreamError* error)
{
    const bool window = m_request.sourceType == ScreenCastProperties::kWindow;
    int requested = -1;
    for (int i = 0; i < m_request.screens.size() && requested < 0; ++i) {
        if (m_request.screens.at(i).name == m_request.screenName)
            requested = i;
    }
    if (!window && requested < 0) {
        *error = {CaptureStreamError::DisplayUnavailable, m_request.screenName};
        return false;
    }
    const QString askedKey = keyOf(requested);
    ScreenCastPortal::Selection selection;
    selection.sourceType = m_request.sourceType;
    selection.restoreToken = RestoreTokenStore::token(askedKey);
    selection.deadline = std::chrono::steady_clock::now() + m_request.startLimit;
    // Reported apart from the result, so a spent token is forgotten even when no grant comes back.
    bool tokenSpent = false;
    std::optional<ScreenCastPortal::Grant> grant = ScreenCastPortal::start(selection, error, &tokenSpent);
    // A token is good for one start: the one the portal gives back replaces it, under what
    // the user chose.
    if (tokenSpent)
        RestoreTokenStore::forget(askedKey);
    if (!grant)
        return false;

    PortalStream portal;
    portal.nodeId = grant->stream.nodeId;
    portal.position = grant->stream.position;
    portal.size = grant->stream.size;
    portal.sourceType = int(m_request.sourceType);
    portal.cursorAsMetadata = grant->cursorAsMetadata;
    const int chosen = place(portal, requested);
    if (portal.desktopGeometry.isValid())
        m_geometry = portal.desktopGeometry;
    // Keyed by the screen the stream turned out to be: if DP-1 was asked for and HDMI-1 chosen,
    // the new token is kept for HDMI-1.
    RestoreTokenStore::store(keyOf(chosen), grant->stream.restoreToken);

    // The stream gets a descriptor of its own, because the grant that holds the first one is reset
    // below.
    portal.pipewireFd = fcntl(grant->remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (portal.pipewireFd < 0) {
        *error = {CaptureStreamError::StartFailed, QStringLiteral("无法复制 PipeWire 连接: %1").arg(qt_error_string(errno))};
        return false;
    }
    const std::shared_ptr<PortalSession> session = grant->session;
    grant.reset();
    {
        std::lock_guard lock(m_guard->mutex);
        m_guard->failed = handlers.failed;
    }
    // Captures the guard rather than this, so a late Closed never touches a destroyed stream. The
    // callback runs under the guard's mutex, which makes stop() wait for one under way.
    session->setClosedHandler([guard = m_guard] {
        std::lock_guard lock(guard->mutex);
        if (!guard->stopped && guard->failed)
            guard->failed(QStringLiteral("屏幕共享会话已被桌面关闭"));
    });
    int fps = 0;
    {
        std::lock_guard lock(m_mutex);
        fps = m_fps;
    }
    // The session ends once the stream has let its node go (or with the stream, unstarted).
    auto stream = std::make_unique<PipeWireCaptureStream>(portal, fps, [session]() { session->close(); });
    if (!stream->start(handlers, error))
        return false;
    // A rate or grid origin set while the start was running was only stored, as m_stream was still
    // null. Both are passed on here under the same lock, so no change falls in between.
    std::lock_guard lock(m_mutex);
    m_stream = std::move(stream);
    if (m_fps != fps)
        m_stream->setFrameRate(m_fps);
    if (m_gridOrigin)
        m_stream->alignFrames(*m_gridOrigin);
    return true;
}

void PortalCaptureStream::stop()
{
    {
        std::lock_guard lock(m_guard->mutex);
        m_guard->stopped = true;
        m_guard->failed = nullptr;
    }
    // The pointer is read under the lock but stopped outside it, so isStreamThread() and the
    // setters are not blocked while the stream winds down.
    CaptureStream* stream = nullptr;
    {
        std::lock_guard lock(m_mutex);
        stream = m_stream.get();
    }
    if (stream)
        stream->stop();
}

void PortalCaptureStream::setFrameRate(int fps)
{
    std::lock_guard lock(m_mutex);
    m_fps = fps;
    if (m_stream)
        m_stream->setFrameRate(fps);
}

void PortalCaptureStream::alignFrames(std::chrono::steady_clock::time_point origin)
{
    std::lock_guard lock(m_mutex);
    m_gridOrigin = origin;
    if (m_stream)
        m_stream->alignFrames(origin);
}

bool PortalCaptureStream::isStreamThread() const
{
    std::lock_guard lock(m_mutex);
    return m_stream && m_stream->isStreamThread();
}

// Empty until start() has placed the stream with a valid rectangle.
std::optional<QRect> PortalCaptureStream::desktopGeometry() const
{
    return m_geometry;
}
