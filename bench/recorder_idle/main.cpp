// Idle recorder benchmark. The real recorder, started as a user starts it, records a moving
// desktop on the second monitor from its own window: "Display", that monitor's start button, 10 s,
// the recording bar's stop. The editor that the stop starts is closed again and the main window
// brought back from the tray icon, as a person would before the next recording. Fresh and after
// each recording: the recorder's resident memory (anonymous, file and shared parts) and the
// MIT-SHM segments it has attached; its CPU while it records, the GUI thread's apart; its idle CPU
// over 20 s with its window shown, fresh and after the last, with the threads that used it. No
// other program does this, so the peer is the fresh recorder itself: every figure is given beside
// the fresh one.
//   bench_recorder_idle [--recordings 10] [--seconds 10] [--idle 20] [--recorder path]
#include "RecorderProcess.h"
#include "TestEnvironment.h"
#include "ThreadRunTimes.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

const QString kTitle = QStringLiteral("Korvanta");
// The second monitor, which is recorded; the recorder's windows stay on the first.
const QRect kRecorded(1920, 0, 1920, 1080);
// From the main window's top-left: "Display".
const QPoint kDisplayButton(20 + (680 - 306) / 2 + 43, 20 + 48 + 10 + 34);
// From the recording bar's top-left: its stop button.
const QPoint kBarStop(358, 48);

// Most of the recorded monitor, painted anew 30 times a second: bands that slide, a block that
// crosses and the frame number, so every frame differs where a desktop's would.
class MovingDesktop : public QRasterWindow
{
public:
    MovingDesktop()
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setGeometry(kRecorded.adjusted(80, 60, -80, -200));
        m_timer.setInterval(33);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_frame;
            update();
        });
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int w = width();
        const int h = height();
        for (int band = 0; band < 12; ++band) {
            const int y = (band * h / 12 + m_frame * 3) % h;
            painter.fillRect(0, y, w, h / 24, QColor::fromHsv((band * 30 + m_frame) % 360, 160, 220));
        }
        painter.fillRect((m_frame * 11) % w, h / 3, 240, 180, Qt::white);
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
        painter.drawText(40, 60, QStringLiteral("frame %1").arg(m_frame));
    }

private:
    QTimer m_timer;
    int m_frame = 0;
};

QByteArray readProc(qint64 pid, const char* file)
{
    return TestEnvironment::readFile(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
}

struct Memory
{
    qint64 rssKb = -1;
    qint64 anonKb = -1;
    qint64 fileKb = -1;
    qint64 shmemKb = -1;
    int segments = 0; // System V shared memory attached
    qint64 segmentKb = 0;
    int threads = 0;
};

Memory memoryOf(qint64 pid)
{
    Memory memory;
    for (const QByteArray& line : readProc(pid, "status").split('\n')) {
        const auto value = [&] { return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong(); };
        if (line.startsWith("VmRSS:"))
            memory.rssKb = value();
        else if (line.startsWith("RssAnon:"))
            memory.anonKb = value();
        else if (line.startsWith("RssFile:"))
            memory.fileKb = value();
        else if (line.startsWith("RssShmem:"))
            memory.shmemKb = value();
        else if (line.startsWith("Threads:"))
            memory.threads = int(value());
    }
    // An attached segment maps as "/SYSV<key>"; MIT-SHM's are private ones, key 0.
    for (const QByteArray& line : readProc(pid, "maps").split('\n')) {
        if (!line.contains("/SYSV"))
            continue;
        const QList<QByteArray> range = line.split(' ').value(0).split('-');
        ++memory.segments;
        memory.segmentKb += (range.value(1).toULongLong(nullptr, 16) - range.value(0).toULongLong(nullptr, 16)) / 1024;
    }
    return memory;
}

struct CpuUse
{
    double percentOfCore = -1;
    double guiPercentOfCore = 0;
    double wakeUpsPerSecond = 0; // of the thread that woke most often
    QString busiestThreads;
};

// The share of one core the process used over that many seconds, and its busiest threads then
// with how often each woke a second.
CpuUse cpuUse(qint64 pid, int seconds)
{
    const std::map<QString, ThreadRunTimes::Use> before = ThreadRunTimes::of(pid);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(seconds * 1000);
    const double elapsedNs = double(clock.nsecsElapsed());
    const std::map<QString, ThreadRunTimes::Use> gained = ThreadRunTimes::gained(before, ThreadRunTimes::of(pid));
    std::vector<std::pair<qint64, QString>> used;
    qint64 spentNs = 0;
    CpuUse use;
    for (const auto& [name, gain] : gained) {
        used.emplace_back(gain.runNs, name);
        spentNs += gain.runNs;
        use.wakeUpsPerSecond = std::max(use.wakeUpsPerSecond, double(gain.runs) * 1e9 / elapsedNs);
        if (name == QLatin1String("GUI thread"))
            use.guiPercentOfCore = 100.0 * double(gain.runNs) / elapsedNs;
    }
    use.percentOfCore = 100.0 * double(spentNs) / elapsedNs;
    std::sort(used.rbegin(), used.rend());
    QStringList names;
    for (std::size_t i = 0; i < used.size() && i < 4; ++i) {
        names << QStringLiteral("%1 %2 %, %3 wake-ups/s")
                     .arg(used[i].second)
                     .arg(100.0 * double(used[i].first) / elapsedNs, 0, 'f', 2)
                     .arg(double(gained.at(used[i].second).runs) * 1e9 / elapsedNs, 0, 'f', 1);
    }
    use.busiestThreads = names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral("; "));
    return use;
}

QString log(qsizetype from)
{
    return QString::fromUtf8(TestEnvironment::readFile(RecorderProcess::todaysLog()).mid(from));
}

bool waitForLogCount(qsizetype from, const QString& text, int count, int timeoutMs)
{
    return TestEnvironment::waitFor([&] { return log(from).count(text) >= count; }, timeoutMs);
}

// The main window, shown and drawn; an empty rectangle when it did not come.
QRect mainWindow(const RecorderProcess& recorder)
{
    const quint32 window = recorder.waitForWindow(kTitle);
    QRect panel;
    if (window && TestEnvironment::waitFor([&] {
            panel = RecorderProcess::geometry(window);
            return RecorderProcess::darkPixels(RecorderProcess::grab(panel.adjusted(200, 30, -200, -220))) > 50;
        }, 10000))
        return panel;
    return {};
}

bool processGone(qint64 pid, int timeoutMs)
{
    return TestEnvironment::waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, timeoutMs);
}

// One recording from the main window to the main window shown again; false with a message when
// a step did not come.
bool recordOnce(RecorderProcess& recorder, int seconds, int number)
{
    const auto fail = [&](const char* what) {
        std::printf("recording %d: %s\n", number, what);
        std::fflush(stdout);
        return false;
    };
    const QRect panel = mainWindow(recorder);
    if (panel.isEmpty())
        return fail("no main window");
    const qsizetype from = TestEnvironment::readFile(RecorderProcess::todaysLog()).size();
    RecorderProcess::click(panel.topLeft() + kDisplayButton);
    if (!waitForLogCount(from, QStringLiteral("Screen selection mode activated"), 1, 10000))
        return fail("no picking");
    // The monitor's start button shows while the pointer is over the monitor.
    const QPoint start(kRecorded.x() + 960, 553);
    TestEnvironment::run(QStringLiteral("xdotool"),
                         {"mousemove", QString::number(start.x()), QString::number(start.y() + 150)});
    QTest::qWait(800);
    RecorderProcess::click(start);
    if (!waitForLogCount(from, QStringLiteral("[QML] startRecord 成功回调"), 1, 20000))
        return fail("not started");
    const QRect bar = recorder.waitForRecordingBar();
    if (!bar.isValid())
        return fail("no recording bar");
    const CpuUse recording = cpuUse(recorder.pid(), seconds);
    std::printf("recording %d: CPU %.1f %% of a core, GUI thread %.1f %% (aim < 10 %%) (busiest threads: %s)\n",
                number, recording.percentOfCore, recording.guiPercentOfCore, qPrintable(recording.busiestThreads));
    std::fflush(stdout);
    RecorderProcess::click(bar.topLeft() + kBarStop);
    if (!waitForLogCount(from, QStringLiteral("Editor launched (detached)"), 1, 30000))
        return fail("no editor");
    // The editor came up on the recording; it is closed before the next one.
    const auto launched =
        QRegularExpression(QStringLiteral("Editor launched \\(detached\\), path: \"[^\"]+\" PID: (\\d+)")).match(log(from));
    const qint64 editor = launched.hasMatch() ? launched.captured(1).toLongLong() : 0;
    if (editor > 0) {
        TestEnvironment::waitFor([&] { return !RecorderProcess::visibleWindows(QStringLiteral("."), editor).isEmpty(); },
                                 20000);
        QTest::qWait(2000);
        ::kill(pid_t(editor), SIGTERM);
        if (!processGone(editor, 20000))
            ::kill(pid_t(editor), SIGKILL);
    }
    const quint32 icon = recorder.waitForTrayIcon();
    if (!icon)
        return fail("no tray icon");
    RecorderProcess::click(RecorderProcess::geometry(icon).center());
    if (mainWindow(recorder).isEmpty())
        return fail("main window not shown again");
    return true;
}

void report(const char* when, const Memory& memory, const Memory& fresh)
{
    const auto mb = [](qint64 kb) { return kb / 1024.0; };
    std::printf("%-20s RSS %6.1f MB (%.2f of fresh)  anonymous %6.1f MB  file %6.1f MB  shared %6.1f MB  "
                "MIT-SHM segments %d (%.1f MB)  threads %d\n",
                when, mb(memory.rssKb), fresh.rssKb > 0 ? double(memory.rssKb) / fresh.rssKb : -1.0,
                mb(memory.anonKb), mb(memory.fileKb), mb(memory.shmemKb), memory.segments, mb(memory.segmentKb),
                memory.threads);
    std::fflush(stdout);
}

QString loadAverage()
{
    return QString::fromLatin1(TestEnvironment::readFile(QStringLiteral("/proc/loadavg"))).section(QLatin1Char(' '), 0, 2);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("recordings"), QStringLiteral("Recordings made"), QStringLiteral("n"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of each"), QStringLiteral("s"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("idle"), QStringLiteral("Seconds of idle CPU measured"), QStringLiteral("s"), QStringLiteral("20")});
    // Another program in the recorder's place: one that sets up a memory profiler and then
    // executes the recorder, keeping its process.
    parser.addOption({QStringLiteral("recorder"), QStringLiteral("The recorder program"), QStringLiteral("path"),
                      QCoreApplication::applicationDirPath() + QStringLiteral("/Korvanta")});
    parser.process(app);
    const int recordings = parser.value(QStringLiteral("recordings")).toInt();
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    const int idleSeconds = parser.value(QStringLiteral("idle")).toInt();
    // Settle time after each recording: the recorder's own clean-up runs, as a person looks on.
    const int settleMs = 5000;

    {
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               + QStringLiteral("/Pendral/Korvanta/KorvantaSettings.ini"),
                           QSettings::IniFormat);
        settings.setValue("Record/recordingCountdown", 0);
        settings.setValue("Record/outputDir", QDir::homePath() + QStringLiteral("/Videos/bench"));
    }
    MovingDesktop desktop;
    desktop.show();

    RecorderProcess recorder(parser.value(QStringLiteral("recorder")));
    // The encoders' own reports are not the benchmark's.
    recorder.process().setProcessChannelMode(QProcess::SeparateChannels);
    recorder.process().setStandardOutputFile(QProcess::nullDevice());
    recorder.process().setStandardErrorFile(QProcess::nullDevice());
    if (!recorder.start() || mainWindow(recorder).isEmpty() || !recorder.waitForTrayIcon()) {
        std::printf("the recorder did not come up\n");
        return 1;
    }
    const qint64 pid = recorder.pid();
    QTest::qWait(settleMs);
    const Memory fresh = memoryOf(pid);
    report("fresh", fresh, fresh);
    const CpuUse freshIdle = cpuUse(pid, idleSeconds);
    std::printf("fresh idle CPU over %d s: %.2f %% of a core (busiest threads: %s)\n", idleSeconds,
                freshIdle.percentOfCore, qPrintable(freshIdle.busiestThreads));

    Memory last = fresh;
    Memory most = fresh;
    int done = 0;
    for (int i = 1; i <= recordings; ++i) {
        if (!recordOnce(recorder, seconds, i))
            break;
        done = i;
        QTest::qWait(settleMs);
        last = memoryOf(pid);
        most.rssKb = std::max(most.rssKb, last.rssKb);
        most.segments = std::max(most.segments, last.segments);
        report(qPrintable(QStringLiteral("after %1 recording%2").arg(i).arg(i == 1 ? "" : "s")), last, fresh);
    }
    const CpuUse idle = cpuUse(pid, idleSeconds);
    std::printf("idle CPU over %d s after %d recordings: %.2f %% of a core (busiest threads: %s)\n", idleSeconds, done,
                idle.percentOfCore, qPrintable(idle.busiestThreads));
    // The fresh recorder's segments are those its shown window is presented through.
    // A thread with a timer shorter than a second wakes more than once a second.
    std::printf("after %d recordings: RSS %.2f of fresh (aim <= 1.15, largest after any %.2f), MIT-SHM segments %d, "
                "%d beyond the fresh recorder's (aim 0, most after any %d), idle CPU %.2f %% of a core (aim < 0.2 %%; "
                "fresh %.2f %%), most idle wake-ups of a thread %.1f a second (aim < 1; fresh %.1f)\n",
                done, fresh.rssKb > 0 ? double(last.rssKb) / fresh.rssKb : -1.0,
                fresh.rssKb > 0 ? double(most.rssKb) / fresh.rssKb : -1.0, last.segments,
                last.segments - fresh.segments, most.segments - fresh.segments, idle.percentOfCore,
                freshIdle.percentOfCore, idle.wakeUpsPerSecond, freshIdle.wakeUpsPerSecond);
    std::printf("load average: %s\n", qPrintable(loadAverage()));
    recorder.kill();
    return done == recordings ? 0 : 1;
}
