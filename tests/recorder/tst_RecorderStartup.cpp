// The real recorder under Xvfb and icewm: tray icon, main window, closing to the tray, the
// tray's way back and its exit, the debug switch, and a language change while it runs.
#include "RecorderProcess.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("Korvanta");

QByteArray logText()
{
    return TestEnvironment::readFile(RecorderProcess::todaysLog());
}

// The main window's geometry once it is centred on the screen: it is mapped first and placed
// after, so what is clicked must wait for the place.
QRect centredGeometry(quint32 window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect geometry;
    TestEnvironment::waitFor([&] {
        geometry = RecorderProcess::geometry(window);
        return std::abs(geometry.center().x() - screen.center().x()) <= 1
            && std::abs(geometry.center().y() - screen.center().y()) <= 1;
    }, 5000);
    return geometry;
}

// The red button at the header's left: panel 20 in, buttons 20 further, 16 wide, the header
// 48 high.
void closeFromHeader(quint32 window)
{
    const QRect r = centredGeometry(window);
    ASSERT_TRUE(RecorderProcess::click(r.topLeft() + QPoint(20 + 20 + 8, 20 + 24)));
}

TEST(RecorderStartup, ShowsTrayIconAndCentredMainWindowAndExitsFromTheTray)
{
    RecorderProcess recorder;
    ASSERT_TRUE(recorder.start());
    const quint32 window = recorder.waitForWindow(kTitle);
    ASSERT_NE(window, 0u);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect geometry = centredGeometry(window);
    EXPECT_EQ(geometry.size(), QSize(720, 274));
    EXPECT_LE(std::abs(geometry.center().x() - screen.center().x()), 1) << geometry.x();
    EXPECT_LE(std::abs(geometry.center().y() - screen.center().y()), 1) << geometry.y();
    const quint32 icon = recorder.waitForTrayIcon();
    EXPECT_NE(icon, 0u);
    // The main window once drawn (its title is dark), and the tray icon's menu, for a person to
    // look at.
    TestEnvironment::waitFor([&] {
        return RecorderProcess::darkPixels(RecorderProcess::grab(geometry.adjusted(200, 30, -200, -220))) > 50;
    }, 10000);
    RecorderProcess::screenshot(QStringLiteral("main-window"), geometry);
    const QRect iconRect = RecorderProcess::geometry(icon);
    ASSERT_TRUE(RecorderProcess::click(iconRect.center(), 3));
    QThread::msleep(800);
    RecorderProcess::screenshot(QStringLiteral("tray-menu"),
                                QRect(QPoint(iconRect.x() - 300, iconRect.bottom() - 440), screen.bottomRight()));
    RecorderProcess::key(QStringLiteral("Escape"));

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
    closeFromHeader(window);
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

TEST(RecorderStartup, SecondStartEndsWithOneAndBringsTheFirstUp)
{
    RecorderProcess first;
    ASSERT_TRUE(first.start());
    const quint32 window = first.waitForWindow(kTitle);
    ASSERT_NE(window, 0u);
    ASSERT_NE(first.waitForTrayIcon(), 0u); // started all the way
    closeFromHeader(window);
    ASSERT_TRUE(first.waitForWindowGone(window));

    RecorderProcess second;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(second.start());
    EXPECT_EQ(second.waitForExit(10000), 1);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(RecorderProcess::visibleWindows("^Korvanta$", second.pid()).isEmpty());
    // The running one shows its main window about a second later.
    EXPECT_NE(first.waitForWindow(kTitle, 5000), 0u);
    ASSERT_TRUE(first.chooseTrayEntry(1));
    EXPECT_EQ(first.waitForExit(15000), 0);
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

TEST(RecorderStartup, ALanguageChangeRetranslatesTheRunningDocuments)
{
    // A small French translation in the programs' translation folder, which this test has to
    // itself; the settings window opened from the tray, and the language switched by another
    // program through the shared settings file.
    const QString translation = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/Resources/multiple/fr_FR.qm");
    QFile::remove(translation);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(translation).path()));
    ASSERT_TRUE(QFile::copy(TestEnvironment::helperPath(QStringLiteral("menu_test_fr.qm")), translation));
    const QString settings = TestEnvironment::helperPath(QStringLiteral("korvanta_settingshelper"));
    ASSERT_EQ(TestEnvironment::run(settings, {"oku", "currentLanguageCode", "en"}), 0);
    RecorderProcess recorder;
    ASSERT_TRUE(recorder.start());
    ASSERT_NE(recorder.waitForWindow(kTitle), 0u);
    // "Settings", fifth from the bottom: above "About", "Language", "Technical Support", "Exit".
    ASSERT_TRUE(recorder.chooseTrayEntry(5));
    ASSERT_NE(recorder.waitForWindow(QStringLiteral("Settings")), 0u);
    ASSERT_EQ(TestEnvironment::run(settings, {"oku", "currentLanguageCode", "fr"}), 0);
    EXPECT_NE(recorder.waitForWindow(QStringLiteral("Réglages"), 10000), 0u);
    ASSERT_EQ(TestEnvironment::run(settings, {"oku", "currentLanguageCode", "en"}), 0);
    EXPECT_NE(recorder.waitForWindow(QStringLiteral("Settings"), 10000), 0u);
    QFile::remove(translation);
    // The settings window is modal and so holds the tray icon's menu too: the process is ended.
}

}
