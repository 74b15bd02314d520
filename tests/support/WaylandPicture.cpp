#include "WaylandPicture.h"

#include "TestEnvironment.h"
#include "TimeBarcode.h"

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

bool WaylandPicture::showNumbered(const QString& output, int rate)
{
    const QRect geometry = m_session.outputGeometry(output);
    if (geometry.isEmpty())
        return false;
    // TimeBarcode's code word of the frame number n: the check is the sum of the number's
    // nibbles, exclusive-or 5 (a ^ b = a + b - 2 (a & b)). Each cell is a white box drawn
    // over a black grid where its bit is set (boxes, not an overlay, which costs more than
    // the picture itself).
    const QString nibbles = QStringLiteral("(mod(n,16)+mod(floor(n/16),16)+mod(floor(n/256),16)"
                                           "+mod(floor(n/4096),16)+mod(floor(n/65536),16))");
    const QString word = QStringLiteral("(n+bitand(%1+5-2*bitand(%1,5),15)*1048576)").arg(nibbles);
    const QRect code = numberedCodeArea();
    // The grid covers the square but a tenth on each side.
    const int inset = code.width() / 10;
    const QRect grid = code.adjusted(inset, inset, -inset, -inset);
    const int cellWidth = grid.width() / TimeBarcode::kColumns;
    const int cellHeight = grid.height() / TimeBarcode::kRows;
    const auto box = [](const QRect& r, const char* colour) {
        return QStringLiteral(",drawbox=x=%1:y=%2:w=%3:h=%4:color=%5:t=fill")
            .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(QLatin1String(colour));
    };
    QString graph = QStringLiteral("testsrc2=size=%1:rate=%2").arg(lavfiSize(geometry)).arg(rate) + box(code, "0x808080")
        + box(grid, "0x101010");
    for (int bit = 0; bit < TimeBarcode::kColumns * TimeBarcode::kRows; ++bit) {
        const QRect cell(grid.x() + bit % TimeBarcode::kColumns * cellWidth, grid.y() + bit / TimeBarcode::kColumns * cellHeight,
                         cellWidth, cellHeight);
        graph += box(cell, "0xebebeb") + QStringLiteral(":enable='mod(floor(%1/%2),2)'").arg(word).arg(1 << bit);
    }
    return show(output, graph, 20000, false);
}

std::optional<qint64> WaylandPicture::numberShown(const QImage& picture, const QRectF& outputRect, const QSize& outputSize)
{
    const QRect code = numberedCodeArea();
    const double sx = outputRect.width() / outputSize.width();
    const double sy = outputRect.height() / outputSize.height();
    return TimeBarcode::read(picture, QRectF(outputRect.x() + code.x() * sx, outputRect.y() + code.y() * sy,
                                             code.width() * sx, code.height() * sy));
}

bool WaylandPicture::showColour(const QString& output, const QColor& colour, bool fullScreen)
{
    const QRect geometry = m_session.outputGeometry(output);
    if (geometry.isEmpty()
        || !show(output, QStringLiteral("color=c=0x%1:size=%2:rate=1:duration=1")
                             .arg(colour.name().mid(1), lavfiSize(geometry)),
                 20000, fullScreen))
        return false;
    return TestEnvironment::waitFor(
        [&] {
            const QImage shot = m_session.screenshot(output);
            return !shot.isNull() && pointsNear(shot, colour, 2) == 81;
        },
        10000);
}

bool WaylandPicture::show(const QString& output, const QString& lavfiSource, int timeoutMs, bool fullScreen)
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
    if (fullScreen)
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
