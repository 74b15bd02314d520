#pragma once

#include "WaylandSession.h"

#include <QColor>
#include <QProcess>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

// A Wayland-native picture full screen on one output of the Wayland desktop: ffplay on SDL's
// Wayland driver playing an FFmpeg lavfi source in BGRA (so colours arrive as given), placed by
// sway. It ends with the object.
class WaylandPicture
{
public:
    explicit WaylandPicture(const WaylandSession& session) : m_session(session) {}
    ~WaylandPicture();

    WaylandPicture(const WaylandPicture&) = delete;
    WaylandPicture& operator=(const WaylandPicture&) = delete;

    // FFmpeg's moving test picture (testsrc2) at the output's size.
    bool showMoving(const QString& output, int rate = 30);
    // FFmpeg's moving test picture with each frame's number drawn over it as a TimeBarcode
    // (numberedCodeArea()), so that a recording's frame can be matched to a screenshot. Tiled,
    // not full screen: it fills the output as well, and X11 windows that float stay above it.
    bool showNumbered(const QString& output, int rate = 30);
    // Where showNumbered draws the code, in the output's pixels; the code fills it as
    // TimeBarcode::read expects of a picture of that rectangle.
    static QRect numberedCodeArea() { return QRect(120, 300, 480, 480); }
    // The frame number a picture of the output shows, its output's rectangle being outputRect
    // in the picture's pixels (a recording scaled into a canvas).
    static std::optional<qint64> numberShown(const QImage& picture, const QRectF& outputRect,
                                             const QSize& outputSize = QSize(1920, 1080));
    // One colour over the whole output, still: one frame, after which ffplay draws again only
    // when sway asks it to, so the output sends a screen cast no more frames.
    bool showColour(const QString& output, const QColor& colour, bool fullScreen = true);
    // Any lavfi source, e.g. "smptehdbars=size=1920x1080:rate=30" (drawn 30 times a second) or
    // with ":duration=1" (still once its one second has played); true once sway shows it full
    // screen on that output and a screenshot no longer shows the desktop's background. Not full
    // screen, the one window of the output's workspace fills it all the same (sway draws no
    // border), and floating windows stay above it.
    bool show(const QString& output, const QString& lavfiSource, int timeoutMs = 20000, bool fullScreen = true);

    QString title() const { return m_title; }
    void end();

private:
    const WaylandSession& m_session;
    QProcess m_player;
    QString m_title;
};
