// The recording flow through the real programs, as a person drives it: a mode, the picking
// window's start, the recording bar's stop (the editor starts on the new project), the
// countdown (the sound is attached as it begins), and the tray's exit while recording (the
// project is saved into the history, no editor starts).
#include "RecorderProcess.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kTitle = QStringLiteral("Korvanta");

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pendral/Korvanta/KorvantaSettings.ini");
}

class RecorderFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No countdown, and the projects in this test's own folder.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", 0);
        settings.setValue("Record/outputDir", QDir::homePath() + "/Videos/flow");
        settings.sync();
        m_logStart = TestEnvironment::readFile(RecorderProcess::todaysLog()).size();
    }

    // What this test's recorder logged.
    QByteArray log() const { return TestEnvironment::readFile(RecorderProcess::todaysLog()).mid(m_logStart); }
    qsizetype m_logStart = 0;

    // Starts the recorder and records the first display.
    void startDisplayRecording(RecorderProcess& recorder)
    {
        ASSERT_TRUE(recorder.start());
        const quint32 window = recorder.waitForWindow(kTitle);
        ASSERT_NE(window, 0u);
        ASSERT_NE(recorder.waitForTrayIcon(), 0u);
        // "Display": the first of three 86-wide buttons, 24 apart, centred 10 under the
        // 48-high header of the panel that sits 20 in.
        const QRect r = RecorderProcess::geometry(window);
        ASSERT_TRUE(RecorderProcess::click(r.topLeft() + QPoint(20 + (680 - 306) / 2 + 43, 20 + 48 + 10 + 34)));
        // The picking window's start button, under the screen's name in its middle.
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return log().contains("Screen selection mode activated"); },
                                             10000));
        QThread::msleep(800);
        ASSERT_TRUE(RecorderProcess::click(QPoint(960, 553)));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return log().contains("[QML] startRecord 成功回调"); }, 10000));
    }
};

TEST_F(RecorderFlow, StopHandsTheProjectToTheEditor)
{
    RecorderProcess recorder;
    startDisplayRecording(recorder);
    QThread::msleep(2500);
    // The bar's stop button, the last of its row, at the bottom right of the first screen.
    ASSERT_TRUE(TestEnvironment::waitFor(
        [&] { return !RecorderProcess::visibleWindows("^Recording$", recorder.pid()).isEmpty(); }, 10000));
    ASSERT_TRUE(RecorderProcess::click(QPoint(1840, 972)));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return log().contains("Editor launched (detached)"); }, 15000))
        << log().right(3000).constData();

    const QString text = QString::fromUtf8(log());
    const auto stopped = QRegularExpression("Recording stopped successfully: (\\S+\\.korvanta)").match(text);
    ASSERT_TRUE(stopped.hasMatch());
    const QString project = stopped.captured(1);
    EXPECT_TRUE(QFile::exists(project));
    EXPECT_TRUE(text.contains("[History] 添加"));
    // The editor's command line: the canonical project and the record service.
    const auto launched = QRegularExpression("Editor launched \\(detached\\), path: \"[^\"]+\" PID: (\\d+)").match(text);
    ASSERT_TRUE(launched.hasMatch());
    const qint64 editor = launched.captured(1).toLongLong();
    const QByteArray commandLine = TestEnvironment::readFile(QStringLiteral("/proc/%1/cmdline").arg(editor));
    if (!commandLine.isEmpty()) {
        const QList<QByteArray> arguments = commandLine.split('\0');
        EXPECT_TRUE(arguments.contains("--project"));
        EXPECT_TRUE(arguments.contains(QFileInfo(project).canonicalFilePath().toUtf8()));
        EXPECT_TRUE(arguments.contains("--server"));
        EXPECT_TRUE(arguments.contains("local:recordservice"));
        ::kill(pid_t(editor), SIGTERM);
    }
    // The main window is minimised, the duration kept with its fraction.
    EXPECT_TRUE(RecorderProcess::visibleWindows("^Korvanta$", recorder.pid()).size() <= 1);
    QSettings settings(settingsPath(), QSettings::IniFormat);
    const double seconds = settings.value("Record/lastRecordSeconds").toDouble();
    EXPECT_GT(seconds, 2.0);
    EXPECT_NE(seconds, std::floor(seconds));
    EXPECT_EQ(settings.value("Record/lastRecordType").toString(), "Display");

    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(15000), 0);
}

// With a countdown, the chosen sound is attached as it begins, before the recording starts.
TEST_F(RecorderFlow, TheCountdownAttachesTheSoundBeforeTheStart)
{
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", 2);
    }
    RecorderProcess recorder;
    startDisplayRecording(recorder);
    const QByteArray text = log();
    const qsizetype attached = text.indexOf("[Record] 录制前接入声音");
    const qsizetype countedDown = text.indexOf("[QML] 倒计时结束 bstart=true");
    EXPECT_GE(attached, 0);
    EXPECT_GT(countedDown, attached);
    EXPECT_GT(text.indexOf("[Record][DBG] startRecord() 进入"), countedDown);
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(20000), 0);
}

TEST_F(RecorderFlow, ExitWhileRecordingSavesTheProjectFirst)
{
    RecorderProcess recorder;
    startDisplayRecording(recorder);
    QThread::msleep(2000);
    ASSERT_TRUE(recorder.chooseTrayEntry(1));
    EXPECT_EQ(recorder.waitForExit(20000), 0);
    const QString text = QString::fromUtf8(log());
    const auto stopped = QRegularExpression("Recording stopped successfully: (\\S+\\.korvanta)").match(text);
    ASSERT_TRUE(stopped.hasMatch()) << text.right(3000).toStdString();
    EXPECT_TRUE(QFile::exists(stopped.captured(1)));
    EXPECT_TRUE(text.contains("[History] 添加"));
    EXPECT_FALSE(text.contains("Editor launched"));
    EXPECT_TRUE(text.contains("exit Oku: 0\r\n"));
}

}
