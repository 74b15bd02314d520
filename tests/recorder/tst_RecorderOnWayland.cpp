// The recorder's windows on the Wayland desktop, through its real ScreenCast portal: the main
// window, the Window button where the portal shares no single window, and a display's recording
// with the bar on the other output. The start panel's document test runs the cases of
// wayland/tst_RecorderOnWayland.qml in the desktop's session; grim's screenshots go to the
// build's tests/screenshots/recorder-on-wayland.
#include "TestEnvironment.h"
#include "WaylandSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

TEST(RecorderOnWayland, WindowsWhereTheyBelong)
{
    const WaylandSession session;
    KORVANTA_SKIP_WITHOUT_WAYLAND(session);
    ASSERT_TRUE(session.setChooserAnswer(QStringLiteral("HEADLESS-1")));
    const int chooserCalls = session.chooserCalls();
    QProcess panel;
    panel.setProcessChannelMode(QProcess::MergedChannels);
    const QString cases =
        qEnvironmentVariable("KORVANTA_SOURCE_DIR") + QStringLiteral("/tests/recorder/wayland/tst_RecorderOnWayland.qml");
    panel.start(TestEnvironment::helperPath(QStringLiteral("tst_RecorderStartPanel")), {QStringLiteral("-input"), cases});
    ASSERT_TRUE(panel.waitForStarted());
    const bool finished = panel.waitForFinished(240000);
    if (!finished) {
        panel.kill();
        panel.waitForFinished();
    }
    const QByteArray output = panel.readAll();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(panel.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(" 0 failed, 0 skipped")) << output.toStdString();
    EXPECT_EQ(session.chooserCalls(), chooserCalls + 1) << "the display's recording asked the desktop's chooser once";
    // Where a person looks at them, beside the other tests' screenshots.
    const QDir shots(qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots/recorder-on-wayland"));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    for (const char* name : {"wayland-main-window.png", "wayland-window-note.png", "wayland-bar-on-other-output.png",
                             "wayland-recorded-output.png"}) {
        const QString from = QDir::home().filePath(QLatin1String(name));
        EXPECT_TRUE(QFile::exists(from)) << name;
        QFile::remove(shots.filePath(QLatin1String(name)));
        QFile::copy(from, shots.filePath(QLatin1String(name)));
    }
}
