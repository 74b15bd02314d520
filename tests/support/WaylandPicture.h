#pragma once

#include "WaylandSession.h"

#include <QColor>
#include <QProcess>
#include <QString>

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
    // One colour over the whole output, still: one frame, after which ffplay draws again only
    // when sway asks it to, so the output sends a screen cast no more frames.
    bool showColour(const QString& output, const QColor& colour);
    // Any lavfi source, e.g. "smptehdbars=size=1920x1080:rate=30" (drawn 30 times a second) or
    // with ":duration=1" (still once its one second has played); true once sway shows it full
    // screen on that output and a screenshot no longer shows the desktop's background.
    bool show(const QString& output, const QString& lavfiSource, int timeoutMs = 20000);

    QString title() const { return m_title; }
    void end();

private:
    const WaylandSession& m_session;
    QProcess m_player;
    QString m_title;
};
