// The real recorder under Xvfb and icewm: tray icon, main window, closing to the tray, the
// tray's way back and its exit, and the debug switch.
#include "RecorderProcess.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("Korvanta");

QByteArray logText()
{
    return TestEnvironment::readFile(RecorderProcess::todaysLog());
}

TEST(RecorderStartup, ShowsTrayIconAndCentredMainWindowAndExitsFromTheTray)
{
    RecorderProcess recorder;
    ASSERT_TRUE(recorder.start());
    const quint32 window = recorder.waitForWindow(kTitle);
    ASSERT_NE(window, 0u);
    const QRect geometry = RecorderProcess::geometry(window);
    EXPECT_EQ(geometry.size(), QSize(720, 274));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(std::abs(geometry.center().x() - screen.center().x()), 1) << geometry.x();
    EXPECT_LE(std::abs(geometry.center().y() - screen.center().y()), 1) << geometry.y();
    EXPECT_NE(recorder.waitForTrayIcon(), 0u);

    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(15000), 0);
    const QByteArray log = logText();
    EXPECT_TRUE(log.contains("exit Oku: 0\r\n")) << log.right(2000).constData();
    EXPECT_TRUE(log.contains(QByteArray(61, '=') + "\r\n"));
}

TEST(RecorderStartup, ClosingLeavesTheTrayWhoseClickBringsTheWindowBack)
{
    RecorderProcess recorder;
    ASSERT_TRUE(recorder.start());
    const quint32 window = recorder.waitForWindow(kTitle);
    ASSERT_NE(window, 0u);
    const quint32 icon = recorder.waitForTrayIcon();
    ASSERT_NE(icon, 0u);
    // The window manager's close, as the header's close button asks.
    ASSERT_EQ(TestEnvironment::run("xdotool", {"windowclose", QString::number(window)}), 0);
    ASSERT_TRUE(recorder.waitForWindowGone(window));
    QThread::msleep(300);
    EXPECT_EQ(recorder.process().state(), QProcess::Running);
    EXPECT_TRUE(RecorderProcess::isViewable(icon));

    ASSERT_TRUE(RecorderProcess::click(RecorderProcess::geometry(icon).center()));
    const quint32 again = recorder.waitForWindow(kTitle);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(RecorderProcess::geometry(again).size(), QSize(720, 274));
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(15000), 0);
}

TEST(RecorderStartup, DebugSwitchAndUnknownOptions)
{
    {
        RecorderProcess recorder;
        ASSERT_TRUE(recorder.start({"-d", "--no-exclude-from-capture"}));
        ASSERT_NE(recorder.waitForWindow(kTitle), 0u);
        ASSERT_TRUE(recorder.chooseTrayEntry(1));
        EXPECT_EQ(recorder.waitForExit(15000), 0);
        EXPECT_TRUE(logText().contains("YSO_DEBUG mode enabled"));
    }
    RecorderProcess wrong;
    ASSERT_TRUE(wrong.start({"--no-such-option"}));
    EXPECT_NE(wrong.waitForExit(10000), 0);
}

}
