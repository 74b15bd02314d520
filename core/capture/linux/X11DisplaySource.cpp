/*
 * Copies one monitor of the root window into a picture and, where excluded windows lie, paints
 * over the copy with what would be seen without them. prepare finds the monitor and sets up the
 * helpers the request needs. After that a frame takes two steps: takeChanges tells which output
 * areas may differ, and draw brings them up to date. The two share m_paintedOver, which draw fills
 * and the next takeChanges adds to its answer. Positions are in root coordinates until the
 * monitor's top left corner is taken off them.
 */
#include "capture/linux/X11DisplaySource.h"

#include "capture/CaptureStream.h"
#include "capture/linux/RandrMonitors.h"
#include "capture/linux/RootBackground.h"
#include "capture/linux/RootDamage.h"
#include "capture/linux/XRenderPainter.h"
#include "capture/linux/XcbConnection.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

X11DisplaySource::X11DisplaySource(const QString& monitorName, const QSet<quint32>& excludedWindows,
                                   const QSize& outputSize)
    : m_monitorName(monitorName)
    , m_excludedWindows(excludedWindows)
    , m_outputSize(outputSize)
{
}

X11DisplaySource::~X11DisplaySource()
{
    m_damage.reset();
    m_background.reset();
    m_windows.reset();
    // prepare sets m_painter near its start, so it is null here when prepare was never called.
    if (m_painter)
        m_painter->freePicture(m_rootPicture);
}

bool X11DisplaySource::prepare(const std::shared_ptr<XcbConnection>& connection, XRenderPainter& painter,
                               CaptureStreamError* error)
{
    m_connection = connection;
    m_painter = &painter;
    const std::optional<QRect> monitor = RandrMonitors::find(*connection, m_monitorName);
    if (!monitor || monitor->isEmpty()) {
        *error = {CaptureStreamError::DisplayUnavailable, QStringLiteral("no monitor named \"%1\"").arg(m_monitorName)};
        return false;
    }
    m_monitor = *monitor;
    m_rootPicture = painter.createPicture(connection->root(), painter.formatForVisual(connection->screen()->root_visual), true);
    if (!m_rootPicture) {
        *error = {CaptureStreamError::StartFailed, QStringLiteral("RENDER does not know the root window's visual")};
        return false;
    }
    // Damage rectangles can serve as output areas when one screen pixel is one output pixel.
    // Without m_damage, takeChanges returns nullopt and copyScreen copies the whole monitor.
    if (XRenderPainter::drawsUnscaled(m_outputSize, m_monitor.size()))
        m_damage = RootDamage::create(connection);
    if (m_excludedWindows.isEmpty())
        return true;
    QString text;
    m_windows = CompositeWindowStack::create(connection, &text);
    if (!m_windows) {
        *error = {CaptureStreamError::StartFailed, text};
        return false;
    }
    m_background = std::make_unique<RootBackground>(connection, painter, m_monitor);
    logExclusionMatches();
    return true;
}

// Besides logging, this fills m_topLevels with the frames found so far. An id without a match is
// no error: excludedTopLevels looks it up again once the stack has been read again.
void X11DisplaySource::logExclusionMatches()
{
    QList<quint32> unmatched;
    for (quint32 id : std::as_const(m_excludedWindows)) {
        const xcb_window_t topLevel = m_windows->topLevelOf(id);
        if (topLevel)
            m_topLevels.insert(id, topLevel);
        else
            unmatched.append(id);
    }
    qDebug() << "[Screen][X11] 排除窗口请求数量:" << m_excludedWindows.size() << "匹配数量:" << m_topLevels.size()
             << "匹配失败数量:" << unmatched.size();
    if (!unmatched.isEmpty()) {
        QStringList ids;
        for (quint32 id : std::as_const(unmatched))
            ids.append(QString::number(id));
        qWarning() << "[Screen][X11] 以下窗口ID未匹配到X11窗口:" << ids.join(QLatin1Char(','));
    }
}

std::optional<QRegion> X11DisplaySource::takeChanges()
{
    if (!m_damage)
        return std::nullopt;
    // The result is in root coordinates and is shifted below: with the monitor at (1920,0), damage
    // at (2000,100) is reported at (80,100).
    const std::optional<QRegion> drawn = m_damage->take();
    if (!drawn)
        return std::nullopt;
    // What was painted over last time shows the screen again where nothing is left out now.
    return drawn->intersected(m_monitor).translated(-m_monitor.topLeft()) + m_paintedOver;
}

X11FrameSource::DrawResult X11DisplaySource::draw(xcb_render_picture_t target, const QRegion& stale,
                                                  QString* errorText)
{
    Q_UNUSED(errorText);
    m_painter->paintScaled(target, m_outputSize, m_monitor.size(), [this, &stale](xcb_render_picture_t picture) {
        // The order matters: the fresh copy can show excluded windows again, so they are painted
        // over after it, and m_paintedOver is emptied before paintOverExcluded collects the new
        // places.
        copyScreen(picture, stale);
        m_paintedOver = QRegion();
        if (m_windows)
            paintOverExcluded(picture);
    });
    return DrawResult::Drawn;
}

void X11DisplaySource::copyScreen(xcb_render_picture_t picture, const QRegion& area)
{
    const QRect whole(QPoint(0, 0), m_monitor.size());
    // Scaled, the staging picture is drawn anew each time. (QRegion::contains(QRect) only
    // says whether the two overlap.)
    if (!m_damage || (QRegion(whole) - area).isEmpty()) {
        m_painter->copy(m_rootPicture, m_monitor, picture, QPoint(0, 0), false);
        return;
    }
    // The area is in output coordinates, so the source is shifted back: with the monitor at
    // (1920,0), a part at (10,20) is read from (1930,20) of the root.
    for (const QRect& rect : area) {
        const QRect part = rect.intersected(whole);
        if (!part.isEmpty())
            m_painter->copy(m_rootPicture, part.translated(m_monitor.topLeft()), picture, part.topLeft(), false);
    }
}

const QSet<xcb_window_t>& X11DisplaySource::excludedTopLevels(const std::vector<CompositeWindowStack::TopLevel>& stack)
{
    // The frames change only with the stack.
    if (m_excludedFoundAt == m_windows->readings())
        return m_excludedTopLevels;
    m_excludedFoundAt = m_windows->readings();
    QSet<xcb_window_t> mapped;
    for (const auto& window : stack)
        mapped.insert(window.window);
    m_excludedTopLevels.clear();
    for (quint32 id : std::as_const(m_excludedWindows)) {
        // An id without a frame so far yields 0, which is not among the mapped windows, so it is
        // looked up again as well.
        xcb_window_t topLevel = m_topLevels.value(id, 0);
        // A window manager may frame a window anew (after it was mapped again, say).
        if (!mapped.contains(topLevel)) {
            topLevel = m_windows->topLevelOf(id);
            m_topLevels.insert(id, topLevel);
        }
        if (topLevel)
            m_excludedTopLevels.insert(topLevel);
    }
    return m_excludedTopLevels;
}

void X11DisplaySource::paintOverExcluded(xcb_render_picture_t picture)
{
    const std::vector<CompositeWindowStack::TopLevel>& stack = m_windows->mappedTopLevels();
    const QSet<xcb_window_t>& excluded = excludedTopLevels(stack);
    const QPoint origin = m_monitor.topLeft();
    bool backgroundChecked = false;
    for (const auto& hidden : stack) {
        if (!excluded.contains(hidden.window))
            continue;
        const QRect area = hidden.rect.intersected(m_monitor);
        if (area.isEmpty())
            continue;
        // The desktop's background first, then desktop windows and everything else beneath.
        if (!backgroundChecked) {
            m_background->update();
            backgroundChecked = true;
        }
        m_background->paint(picture, area, area.topLeft() - origin);
        m_paintedOver += area.translated(-origin);
        // The whole stack is walked, not just what lies below the hidden window, since the
        // background has just covered the windows above it too. Later windows cover earlier ones,
        // so the stack's order has to be kept.
        for (const auto& window : stack) {
            if (excluded.contains(window.window))
                continue;
            const QRect part = window.rect.intersected(area);
            if (part.isEmpty())
                continue;
            const xcb_render_pictformat_t format = m_painter->formatForVisual(window.visual);
            const xcb_render_picture_t source = m_painter->createPicture(window.window, format, true);
            // The part is shifted once for each side: with the monitor at (1920,0), a window at
            // (2000,50) and a part at (2100,100), pixels are read from (100,50) in the window and
            // written at (180,100) in the output.
            m_painter->copy(source, part.translated(-window.rect.topLeft()), picture, part.topLeft() - origin,
                            m_painter->formatHasAlpha(format));
            m_painter->freePicture(source);
        }
    }
}
