#pragma once

#include "capture/linux/CompositeWindowStack.h"
#include "capture/linux/X11FrameSource.h"

#include <QHash>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <xcb/xcb.h>

class RootBackground;
class RootDamage;

// One RandR monitor of the desktop, grabbed from the root window. With windows to leave out,
// the places where they lie are painted again from the desktop's background and the windows
// beneath, each from its own Composite pixmap, in stacking order. Unscaled, a picture drawn
// over an earlier one copies only what the screen has drawn since, and the left-out places.
class X11DisplaySource : public X11FrameSource
{
public:
    X11DisplaySource(const QString& monitorName, const QSet<quint32>& excludedWindows, const QSize& outputSize);
    ~X11DisplaySource() override;

    bool prepare(const std::shared_ptr<XcbConnection>& connection, XRenderPainter& painter,
                 CaptureStreamError* error) override;
    std::optional<QRegion> takeChanges() override;
    DrawResult draw(xcb_render_picture_t target, const QRegion& stale, QString* errorText) override;

private:
    void logExclusionMatches();
    void copyScreen(xcb_render_picture_t picture, const QRegion& area);
    void paintOverExcluded(xcb_render_picture_t picture);
    // The frames of the excluded windows in stack, worked out again only when the stack was read again.
    const QSet<xcb_window_t>& excludedTopLevels(const std::vector<CompositeWindowStack::TopLevel>& stack);

    QString m_monitorName;
    QSet<quint32> m_excludedWindows;
    QSize m_outputSize;
    QRect m_monitor;
    std::shared_ptr<XcbConnection> m_connection;
    XRenderPainter* m_painter = nullptr;
    xcb_render_picture_t m_rootPicture = 0;
    std::unique_ptr<CompositeWindowStack> m_windows;
    std::unique_ptr<RootBackground> m_background;
    std::unique_ptr<RootDamage> m_damage; // null when scaled or without the extensions
    QRegion m_paintedOver; // where the last picture shows no screen, in output coordinates
    // The frame found for each excluded window; looked up again when it is no longer mapped
    // and the stack has changed since.
    QHash<quint32, xcb_window_t> m_topLevels;
    QSet<xcb_window_t> m_excludedTopLevels;
    quint64 m_excludedFoundAt = 0; // the stack's reading they were worked out at
};
