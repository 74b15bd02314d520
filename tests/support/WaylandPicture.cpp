#include "WaylandPicture.h"

#include "TestEnvironment.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

namespace {
// sway's own background where no window is.
const QColor desktopBackground(63, 63, 63);

bool near(QRgb pixel, const QColor& colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// How many of 9x9 points spread over the picture are near the colour.
int pointsNear(const QImage& image, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 9; ++column)
            count += near(image.pixel((2 * column + 1) * image.width() / 18, (2 * row + 1) * image.height() / 18),
                          colour, tolerance);
    return count;
}

QString lavfiSize(const QRect& geometry)
{
    return QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height());
}
}

WaylandPicture::~WaylandPicture()
{
    end();
}

bool WaylandPicture::showMoving(const QString& output, int rate)
{
    const QRect geometry = m_session.outputGeometry(output);
    return !geometry.isEmpty()
        && show(output, QStringLiteral("testsrc2=size=%1:rate=%2").arg(lavfiSize(geometry)).arg(rate));
}

bool WaylandPicture::showColour(const QString& output, const QColor& colour)
{
    const QRect geometry = m_session.outputGeometry(output);
    if (geometry.isEmpty()
        || !show(output, QStringLiteral("color=c=0x%1:size=%2:rate=1:duration=1")
                             .arg(colour.name().mid(1), lavfiSize(geometry))))
        return false;
    return TestEnvironment::waitFor(
        [&] {
            const QImage shot = m_session.screenshot(output);
            return !shot.isNull() && pointsNear(shot, colour, 2) == 81;
        },
        10000);
}

bool WaylandPicture::show(const QString& output, const QString& lavfiSource, int timeoutMs)
{
    end();
    static std::atomic<int> serial{0};
    m_title = QStringLiteral("korvanta-picture-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    // A new window opens on the focused output.
    m_session.swaymsg({QStringLiteral("focus"), QStringLiteral("output"), output});
    QProcessEnvironment environment = m_session.environment();
    environment.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    m_player.setProcessEnvironment(environment);
    m_player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_player.setStandardOutputFile(QProcess::nullDevice());
    // A picture left behind by a test that crashed would cover the output for every test after it.
    m_player.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_player.start(QStringLiteral("ffplay"),
                   {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-an"), QStringLiteral("-window_title"), m_title, QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), lavfiSource + QStringLiteral(",format=bgra")});
    if (!m_player.waitForStarted(10000))
        return false;
    const QString criteria = QStringLiteral("[title=\"^%1$\"]").arg(m_title);
    // swaymsg fails while no window matches.
    if (!TestEnvironment::waitFor(
            [&] {
                return m_player.state() != QProcess::Running
                    || m_session.swaymsg({criteria, QStringLiteral("move"), QStringLiteral("container"),
                                          QStringLiteral("to"), QStringLiteral("output"), output})
                    == 0;
            },
            timeoutMs)
        || m_player.state() != QProcess::Running)
        return false;
    m_session.swaymsg({criteria, QStringLiteral("fullscreen"), QStringLiteral("enable")});
    // Shown once the desktop's background is gone from the output.
    return TestEnvironment::waitFor(
        [&] {
            const QImage shot = m_session.screenshot(output);
            return !shot.isNull() && pointsNear(shot, desktopBackground, 1) <= 2;
        },
        timeoutMs);
}

void WaylandPicture::end()
{
    if (m_player.state() != QProcess::NotRunning)
        TestEnvironment::end(m_player, 3000);
}
