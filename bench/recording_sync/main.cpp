// Measures how picture and sound of KorvantaEngine recordings line up, source by source: system
// sound, one chosen application, two chosen applications (one of them opening a new stream for
// every burst) and the microphone; and whether sound that plays from before the start is in
// the file from its first frame. A window on display 0 lights up while a player process plays
// a 20 ms burst of 1 kHz: the player says when the burst sounds (from its stream's latency),
// and the window ramps from black to white over 200 ms from that moment, so every frame taken
// during the ramp tells when the ramp began. The offset is the picture's onset minus the
// sound's, both read back from the files; the sound's rate against real time is the slope of
// the bursts' places in the file over the times they played. Sound from the output is also
// measured against where a plain recording of the output's monitor heard each burst.
//   bench_recording_sync [--bursts 12] [--runs 1]
// The same program is the player: bench_recording_sync --player MODE [--device SINK].
#include "FetchedLists.h"
#include "recording/KorvantaEngine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <pulse/simple.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr double kRampMs = 200;
constexpr int kBurstMs = 20;
const QRect kWindow(200, 200, 320, 240);

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double msSince(qint64 fromNs, qint64 toNs)
{
    return double(toNs - fromNs) / 1e6;
}

// ---- The player process -------------------------------------------------------------------

// 1 kHz at half scale for kBurstMs, the rest of the chunk silent.
void fillBurst(std::vector<std::int16_t>& samples, int& phase, int& burstLeft)
{
    for (std::int16_t& sample : samples) {
        const bool on = burstLeft > 0;
        sample = on ? std::int16_t(16000 * std::sin(2 * M_PI * 1000.0 * phase / kRate)) : 0;
        burstLeft -= on ? 1 : 0;
        ++phase;
    }
}

pa_simple* openStream(const char* device, const char* name, bool lowLatency)
{
    const pa_sample_spec spec {PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(kRate * 2 * 30 / 1000);
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    int error = 0;
    return pa_simple_new(nullptr, "korvanta-bench-player", PA_STREAM_PLAYBACK, device, name, &spec, nullptr,
                         lowLatency ? &attr : nullptr, &error);
}

// "continuous": silence without a break on a 30 ms stream, a burst for every line on stdin,
// answered with the steady-clock time (ns) its first sample sounds. "fresh": the same, but a
// new stream for every burst, closed after it. "clicks": a stream with the server's default
// (long) buffer, a burst every 100 ms, until killed.
int runPlayer(const std::string& mode, const char* device)
{
    std::vector<std::int16_t> chunk(std::size_t(kRate * 5 / 1000)); // 5 ms
    int phase = 0;
    if (mode == "clicks") {
        pa_simple* stream = openStream(device, "clicks", false);
        if (!stream)
            return 1;
        int left = 0;
        int error = 0;
        for (long n = 0;; ++n) {
            if (n % 20 == 0)
                left = kRate * kBurstMs / 1000;
            fillBurst(chunk, phase, left);
            if (pa_simple_write(stream, chunk.data(), chunk.size() * 2, &error) < 0)
                return 1;
        }
    }
    std::atomic<int> requested {0};
    std::thread reader([&] {
        std::string line;
        while (std::getline(std::cin, line))
            ++requested;
        requested = -1000000;
    });
    reader.detach();
    const auto answer = [](qint64 ns) {
        std::printf("%lld\n", static_cast<long long>(ns));
        std::fflush(stdout);
    };
    int error = 0;
    if (mode == "fresh") {
        // Announce the process to the server, so it can be chosen before it plays.
        pa_simple* first = openStream(device, "burst", true);
        for (;;) {
            if (requested < 0)
                return 0;
            if (requested == 0) {
                if (first) {
                    int left = 0;
                    fillBurst(chunk, phase, left);
                    pa_simple_write(first, chunk.data(), chunk.size() * 2, &error);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                continue;
            }
            --requested;
            if (first) {
                pa_simple_drain(first, &error);
                pa_simple_free(first);
                first = nullptr;
            }
            pa_simple* stream = openStream(device, "burst", true);
            if (!stream)
                return 1;
            int left = 0;
            for (int i = 0; i < 8; ++i) { // 40 ms of silence to get going
                fillBurst(chunk, phase, left);
                pa_simple_write(stream, chunk.data(), chunk.size() * 2, &error);
            }
            answer(nowNs() + qint64(pa_simple_get_latency(stream, &error)) * 1000);
            left = kRate * kBurstMs / 1000;
            for (int i = 0; i < 12; ++i) {
                fillBurst(chunk, phase, left);
                pa_simple_write(stream, chunk.data(), chunk.size() * 2, &error);
            }
            pa_simple_drain(stream, &error);
            pa_simple_free(stream);
        }
    }
    pa_simple* stream = openStream(device, "burst", true);
    if (!stream)
        return 1;
    int left = 0;
    for (;;) {
        if (requested < 0)
            return 0;
        if (requested > 0) {
            --requested;
            answer(nowNs() + qint64(pa_simple_get_latency(stream, &error)) * 1000);
            left = kRate * kBurstMs / 1000;
        }
        fillBurst(chunk, phase, left);
        if (pa_simple_write(stream, chunk.data(), chunk.size() * 2, &error) < 0)
            return 1;
    }
}

// ---- What the bench drives ------------------------------------------------------------------

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A player process of this program.
class Player
{
public:
    bool start(const QString& mode, const QString& device = QString())
    {
        QStringList arguments {QStringLiteral("--player"), mode};
        if (!device.isEmpty())
            arguments << QStringLiteral("--device") << device;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), arguments);
        return m_process.waitForStarted(5000);
    }
    ~Player()
    {
        m_process.closeWriteChannel();
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    qint64 pid() const { return m_process.processId(); }
    // Asks for a burst; when it sounds (steady clock, ns).
    std::optional<qint64> burst()
    {
        m_process.write("b\n");
        for (int i = 0; i < 2000 && !m_process.canReadLine(); ++i)
            wait(1);
        if (!m_process.canReadLine())
            return std::nullopt;
        return m_process.readLine().trimmed().toLongLong();
    }

private:
    QProcess m_process;
};

// Runs one pass after another on a thread of its own until stopped.
class LoopThread
{
public:
    void start(std::function<void()> pass)
    {
        m_thread = std::thread([this, pass = std::move(pass)] {
            while (m_running)
                pass();
        });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_running {true};
};

// A plain recording of the test output's monitor beside the recorder, with the time each
// burst reached it (steady clock, ns): where the output played it, as the server tells no
// player reliably (PipeWire's misplaces a long-buffered player's sound by tens of ms).
class MonitorReferee
{
public:
    bool start()
    {
        const pa_sample_spec spec {PA_SAMPLE_FLOAT32LE, kRate, 1};
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(kRate * 4 * 5 / 1000);
        int error = 0;
        const QByteArray monitor =
            qEnvironmentVariable("KORVANTA_TEST_NULL_SINK", QStringLiteral("korvanta_null")).toUtf8() + ".monitor";
        m_stream = pa_simple_new(nullptr, "korvanta-bench-referee", PA_STREAM_RECORD, monitor.constData(), "referee",
                                 &spec, nullptr, &attr, &error);
        if (!m_stream)
            return false;
        m_loop.start([this] { readOnce(); });
        return true;
    }
    ~MonitorReferee()
    {
        m_loop.stop();
        if (m_stream)
            pa_simple_free(m_stream);
    }
    std::vector<qint64> onsets()
    {
        std::lock_guard lock(m_mutex);
        return m_onsets;
    }

private:
    void readOnce()
    {
        std::vector<float> samples(std::size_t(kRate * 5 / 1000));
        int error = 0;
        if (pa_simple_read(m_stream, samples.data(), samples.size() * sizeof(float), &error) < 0)
            return;
        const qint64 arrived = nowNs();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (std::abs(samples[i]) < 0.1f)
                continue;
            const qint64 at = arrived - qint64(samples.size() - i) * 1000000000 / kRate;
            if (at - m_lastLoud > 50000000) {
                std::lock_guard lock(m_mutex);
                m_onsets.push_back(at);
            }
            m_lastLoud = at;
        }
    }

    pa_simple* m_stream = nullptr;
    LoopThread m_loop;
    qint64 m_lastLoud = 0;
    std::mutex m_mutex;
    std::vector<qint64> m_onsets;
};

// A window of its own X connection and thread, whose grey follows a ramp started at a time.
class RampWindow
{
public:
    bool start()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(kWindow.x()),
                          int16_t(kWindow.y()), uint16_t(kWindow.width()), uint16_t(kWindow.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        m_gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, m_gc, m_window, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        fill(0);
        m_loop.start([this] { showRamp(); });
        return true;
    }
    void stop()
    {
        m_loop.stop();
        xcb_disconnect(m_connection);
    }
    void rampFrom(qint64 startNs)
    {
        std::lock_guard lock(m_mutex);
        m_rampStartNs = startNs;
    }

private:
    void fill(int grey)
    {
        const uint32_t pixel = (uint32_t(grey) << 16) | (uint32_t(grey) << 8) | uint32_t(grey);
        xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &pixel);
        const xcb_rectangle_t all = {0, 0, uint16_t(kWindow.width()), uint16_t(kWindow.height())};
        xcb_poly_fill_rectangle(m_connection, m_window, m_gc, 1, &all);
        xcb_flush(m_connection);
    }
    void showRamp()
    {
        qint64 start = 0;
        {
            std::lock_guard lock(m_mutex);
            start = m_rampStartNs;
        }
        const double since = start == 0 ? -1 : msSince(start, nowNs());
        int grey = 0;
        if (since >= 0 && since < kRampMs)
            grey = int(255 * since / kRampMs);
        else if (since >= kRampMs && since < kRampMs + 300)
            grey = 255;
        if (grey != m_shown) {
            fill(grey);
            m_shown = grey;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    LoopThread m_loop;
    int m_shown = -1;
    std::mutex m_mutex;
    qint64 m_rampStartNs = 0;
};

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return process.readAllStandardOutput();
}

void pactl(const QStringList& arguments, QString* output = nullptr)
{
    const QByteArray out = runTool(QStringLiteral("pactl"), arguments);
    if (output)
        *output = QString::fromLatin1(out).trimmed();
}

// Presentation times (ms) of the video packets.
std::vector<double> packetTimes(const QString& path)
{
    std::vector<double> times;
    const QJsonObject json = QJsonDocument::fromJson(
        runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "packet=pts_time", "-of", "json", path})).object();
    for (const QJsonValue& packet : json.value(QStringLiteral("packets")).toArray())
        times.push_back(packet.toObject().value(QStringLiteral("pts_time")).toString().toDouble() * 1000);
    std::sort(times.begin(), times.end());
    return times;
}

double mediaSeconds(const QString& path)
{
    const QJsonObject json = QJsonDocument::fromJson(runTool(
        QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "json", path})).object();
    return json.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
}

// The mean grey of the window's middle in every decoded frame.
std::vector<double> windowGreys(const QString& path)
{
    const QRect area = kWindow.adjusted(40, 40, -40, -40);
    const QByteArray bytes = runTool(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-i", path, "-vf",
         QStringLiteral("crop=%1:%2:%3:%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
         "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    const qsizetype frame = qsizetype(area.width()) * area.height();
    std::vector<double> greys;
    for (qsizetype at = 0; at + frame <= bytes.size(); at += frame) {
        qint64 sum = 0;
        for (qsizetype i = 0; i < frame; ++i)
            sum += quint8(bytes.at(at + i));
        greys.push_back(double(sum) / frame);
    }
    return greys;
}

// Times (ms) where a burst begins in the sound file: the first loud sample after quietMs of
// quiet, taken back to the start of its first half wave.
std::vector<double> soundOnsets(const QString& path, double quietMs)
{
    const QByteArray bytes = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-ac", "1", "-ar", "48000",
                                                                "-f", "f32le", "-"});
    const auto* samples = reinterpret_cast<const float*>(bytes.constData());
    const qsizetype count = bytes.size() / 4;
    std::vector<double> onsets;
    double lastLoud = -1e9;
    for (qsizetype i = 0; i < count; ++i) {
        if (std::abs(samples[i]) < 0.1)
            continue;
        const double ms = i * 1000.0 / kRate;
        if (ms - lastLoud > quietMs) {
            qsizetype start = i;
            while (start > 0 && std::abs(samples[start - 1]) > 0.005)
                --start;
            onsets.push_back(start * 1000.0 / kRate);
        }
        lastLoud = ms;
    }
    return onsets;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Counts the audio encoder's corrections to the recording clock (the sound came faster or
// slower than real time); everything else goes unprinted.
std::atomic<int> clockCorrections {0};
// When the session says its clock started (steady clock, ns): the file's time 0, which comes
// after startRecord() was called by what the start sets up first.
std::atomic<qint64> clockStartedNs {0};
void countCorrections(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.startsWith(QStringLiteral("[Session::start] [4/10]")))
        clockStartedNs = nowNs();
    if (text.contains(QStringLiteral("按录制时钟")))
        ++clockCorrections;
}

struct Recording
{
    QString projectPath;
    QJsonObject project;
    qint64 startedNs = 0;
};

// A recording of display 0 for about ms, its sound attached a second ahead of the start (as
// the countdown does) unless said otherwise; during bursts(), the caller plays.
bool record(const QString& folder, const std::function<void(KorvantaEngine&)>& setUp, bool attachEarly,
            int countdownMs, const std::function<void()>& during, Recording* out)
{
    KorvantaEngine engine;
    if (!engine.isInitialized())
        return false;
    engine.historyListModel()->setStoragePath(QDir(folder).filePath(QStringLiteral("history")));
    engine.setRecordOutputDir(folder);
    engine.setRecordFps(30);
    setUp(engine);
    if (!engine.addScreenLayer(0, QString()))
        return false;
    if (attachEarly)
        engine.prepareSound();
    wait(countdownMs);
    out->startedNs = nowNs();
    if (!engine.startRecord())
        return false;
    during();
    QJSEngine js;
    js.evaluate(QStringLiteral("var stopped = null;"));
    engine.stopRecord(js.evaluate(QStringLiteral("(function(path, ms) { stopped = [path, ms]; })")));
    const QJSValue stopped = js.globalObject().property(QStringLiteral("stopped"));
    if (!stopped.isArray())
        return false;
    out->projectPath = stopped.property(0).toString();
    QFile file(out->projectPath);
    file.open(QIODevice::ReadOnly);
    out->project = QJsonDocument::fromJson(file.readAll()).object();
    return true;
}

struct Burst
{
    int player = 0;
    qint64 soundsAtNs = 0;
};

// One source: bursts from the players in turn, read back from the track (a key of the
// project: "audioPath" or "microphonePath").
void measureSource(const char* name, const QString& track, const std::vector<Player*>& players,
                   const std::function<void(KorvantaEngine&)>& setUp, int bursts, RampWindow& window)
{
    QTemporaryDir dir;
    std::vector<Burst> played;
    Recording recording;
    clockCorrections = 0;
    // Heard on the output's monitor: a player's own report of when its burst sounds is a few
    // ms off on PipeWire's server, more for a stream just opened.
    MonitorReferee referee;
    const bool refereed = track == QLatin1String("audioPath") && referee.start();
    const QString loadBefore = loadAverage();
    const bool ok = record(dir.path(), setUp, true, 1000, [&] {
        wait(1000);
        for (int i = 0; i < bursts; ++i) {
            Player* player = players[std::size_t(i) % players.size()];
            const std::optional<qint64> at = player->burst();
            if (at) {
                window.rampFrom(*at);
                played.push_back({int(std::size_t(i) % players.size()), *at});
            }
            wait(650 + (37 * i) % 200); // a different phase against the frame grid each time
        }
        wait(600);
    }, &recording);
    if (!ok) {
        std::printf("%-24s the recording failed\n", name);
        return;
    }
    const int corrections = clockCorrections;
    const QString video = recording.project.value(QStringLiteral("layerVideoPaths")).toObject().begin().value().toString();
    const QString sound = recording.project.value(track).toString();
    const double durationMs = recording.project.value(QStringLiteral("duration")).toDouble();
    const std::vector<double> times = packetTimes(video);
    const std::vector<double> greys = windowGreys(video);
    const std::vector<double> onsets = soundOnsets(sound, 300);
    if (times.size() != greys.size() || times.size() < 2) {
        std::printf("%-24s the video could not be read\n", name);
        return;
    }
    const double black = 16, white = 235; // limited range, as the encoder writes it
    std::vector<std::vector<double>> offsets(players.size());
    std::vector<double> all;
    // Against the output: the ramp began when the player said its burst would sound; the
    // output played it heardLate after that, so the picture's true lead is offset + heardLate.
    std::vector<std::vector<double>> heardLate(players.size()), againstOutput(players.size());
    const std::vector<qint64> heard = refereed ? referee.onsets() : std::vector<qint64>();
    std::vector<std::pair<double, double>> placedAgainstPlayed;
    int found = 0;
    for (const Burst& burst : played) {
        const double expected = msSince(recording.startedNs, burst.soundsAtNs);
        const auto onset = std::find_if(onsets.begin(), onsets.end(),
                                        [&](double at) { return std::abs(at - expected) < 150; });
        if (onset == onsets.end())
            continue;
        ++found;
        placedAgainstPlayed.emplace_back(expected, *onset);
        std::vector<double> estimates;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double level = (greys[i] - black) / (white - black);
            if (level > 0.05 && level < 0.95 && std::abs(times[i] - *onset) < 400)
                estimates.push_back(times[i] - level * kRampMs);
        }
        if (estimates.empty())
            continue;
        const double offset = median(estimates) - *onset;
        offsets[std::size_t(burst.player)].push_back(offset);
        all.push_back(offset);
        const auto near = std::find_if(heard.begin(), heard.end(), [&](qint64 at) {
            return std::abs(msSince(burst.soundsAtNs, at)) < 100;
        });
        if (near != heard.end()) {
            const double late = msSince(burst.soundsAtNs, *near);
            heardLate[std::size_t(burst.player)].push_back(late);
            againstOutput[std::size_t(burst.player)].push_back(offset + late);
        }
    }
    // The sound's rate against real time: the slope of where the bursts lie in the file over
    // when they played, as the median of the slopes between bursts at least 2 s apart (one
    // burst whose time was told late moves it little).
    std::vector<double> slopes;
    for (std::size_t i = 0; i < placedAgainstPlayed.size(); ++i) {
        for (std::size_t j = i + 1; j < placedAgainstPlayed.size(); ++j) {
            const double dx = placedAgainstPlayed[j].first - placedAgainstPlayed[i].first;
            if (dx >= 2000)
                slopes.push_back((placedAgainstPlayed[j].second - placedAgainstPlayed[i].second) / dx);
        }
    }
    const double rateError = slopes.empty() ? 0 : (median(slopes) - 1) * 100;
    const auto range = [](std::vector<double> values) {
        if (values.empty())
            return QStringLiteral("none");
        std::sort(values.begin(), values.end());
        return QStringLiteral("%1 ms (%2 … %3)")
            .arg(values[values.size() / 2], 0, 'f', 1)
            .arg(values.front(), 0, 'f', 1)
            .arg(values.back(), 0, 'f', 1);
    };
    std::printf("%-24s bursts %2d/%-2zu  offset %s  sound rate %+.3f %%  sound %+.0f ms against the clock  "
                "clock corrections %d  load %s → %s\n",
                name, found, played.size(), qPrintable(range(all)), rateError,
                mediaSeconds(sound) * 1000 - durationMs, corrections, qPrintable(loadBefore), qPrintable(loadAverage()));
    for (std::size_t p = 0; p < players.size(); ++p) {
        if (players.size() > 1)
            std::printf("%-24s   application %zu: offset %s\n", "", p + 1, qPrintable(range(offsets[p])));
        if (refereed)
            std::printf("%-24s   %s offset against the output %s, the output played it %s after the player said\n",
                        "", players.size() > 1 ? "   " : "", qPrintable(range(againstOutput[p])),
                        qPrintable(range(heardLate[p])));
    }
    // Where the frames lie: after the slots of the clock's grid, and how evenly.
    const double interval = 1000.0 / 30;
    std::vector<double> afterSlot;
    double spacingWorst = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        afterSlot.push_back(times[i] - std::floor((times[i] + 1) / interval) * interval);
        if (i > 0) {
            const double steps = (times[i] - times[i - 1]) / interval;
            spacingWorst = std::max(spacingWorst, std::abs(steps - std::round(steps)) * interval);
        }
    }
    std::printf("%-24s   frames %zu in %.0f ms, %.1f ms after their slots (median), largest spacing error %.1f ms\n", "",
                times.size(), durationMs, median(afterSlot), spacingWorst);
}

// Sound that plays from before the start: clicks every 100 ms from a player with the server's
// long default buffer, so the null sink renders them well ahead. How many of the clicks heard
// in the file's first second (by a plain recording of the output beside the recorder) are
// there, and where the first one lies against where it was heard.
void measureStart(const char* name, bool attachEarly)
{
    Player clicks;
    MonitorReferee referee;
    if (!clicks.start(QStringLiteral("clicks")) || !referee.start()) {
        std::printf("%-24s no player\n", name);
        return;
    }
    wait(3000);
    QTemporaryDir dir;
    Recording recording;
    const QString loadBefore = loadAverage();
    const bool ok = record(dir.path(), [](KorvantaEngine& engine) {
        engine.setAudioSourceMode(KorvantaEngine::AudioSourceMode_Device);
        engine.setSystemAudioEnabled(true);
        engine.setMicrophoneEnabled(false);
    }, attachEarly, 2000, [] { wait(2500); }, &recording);
    if (!ok) {
        std::printf("%-24s the recording failed\n", name);
        return;
    }
    std::vector<double> heard;
    const qint64 originNs = clockStartedNs > recording.startedNs ? qint64(clockStartedNs) : recording.startedNs;
    for (qint64 ns : referee.onsets()) {
        const double at = msSince(originNs, ns);
        if (at >= 0 && at < 1000)
            heard.push_back(at);
    }
    const std::vector<double> onsets = soundOnsets(recording.project.value(QStringLiteral("audioPath")).toString(), 50);
    const long inFirstSecond = std::count_if(onsets.begin(), onsets.end(), [](double at) { return at < 1000; });
    const double first = onsets.empty() ? -1.0 : onsets.front();
    const double firstHeard = heard.empty() ? -1.0 : heard.front();
    std::printf("%-24s clicks in the first second %ld of %zu heard, the first at %.1f ms, heard at %.1f ms (%+.1f ms)  "
                "clock started %.1f ms after the call  load %s → %s\n",
                name, inFirstSecond, heard.size(), first, firstHeard, first - firstHeard,
                msSince(recording.startedNs, originNs), qPrintable(loadBefore), qPrintable(loadAverage()));
}

// Every source in turn, each with players of its own.
void measureSources(int bursts, RampWindow& window)
{
    Player system, first, second, microphone;
    if (!system.start(QStringLiteral("continuous")) || !first.start(QStringLiteral("continuous"))
        || !second.start(QStringLiteral("fresh")) || !microphone.start(QStringLiteral("continuous"),
                                                                     QStringLiteral("bench_microphone_feed"))) {
        std::fprintf(stderr, "the players did not start\n");
        return;
    }
    wait(1000);
    const auto apps = [](std::vector<Player*> chosen) {
        return [chosen](KorvantaEngine& engine) {
            engine.setMicrophoneEnabled(false);
            engine.setAudioSourceMode(KorvantaEngine::AudioSourceMode_App);
            engine.refreshAvailableAudioApps();
            FetchedLists::settled(&engine);
            for (Player* player : chosen)
                engine.audioAppSourceListModel()->setSelectedByProcessId(uint(player->pid()), true);
        };
    };
    measureSource("system sound", QStringLiteral("audioPath"), {&system}, [](KorvantaEngine& engine) {
        engine.setMicrophoneEnabled(false);
        engine.setAudioSourceMode(KorvantaEngine::AudioSourceMode_Device);
    }, bursts, window);
    measureSource("one application", QStringLiteral("audioPath"), {&first}, apps({&first}), bursts, window);
    measureSource("two applications", QStringLiteral("audioPath"), {&first, &second}, apps({&first, &second}),
                  bursts, window);
    measureSource("microphone", QStringLiteral("microphonePath"), {&microphone}, [](KorvantaEngine& engine) {
        engine.setSystemAudioEnabled(false);
        engine.setMicrophoneEnabled(true);
        engine.refreshAvailableMicrophones();
        FetchedLists::settled(&engine);
        engine.microphoneListModel()->selectDeviceById(QStringLiteral("bench_microphone"));
    }, bursts, window);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--player") == 0) {
        const char* device = argc >= 5 && std::strcmp(argv[3], "--device") == 0 ? argv[4] : nullptr;
        return runPlayer(argv[2], device);
    }
    qputenv("QT_LOGGING_RULES", "*.debug=true;*.info=false");
    qInstallMessageHandler(countCorrections);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("bursts"), QStringLiteral("flashes and bursts a source"), QStringLiteral("n"),
                      QStringLiteral("12")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("rounds of all measures"), QStringLiteral("n"),
                      QStringLiteral("1")});
    parser.process(app);
    const int bursts = std::max(2, parser.value(QStringLiteral("bursts")).toInt());
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    QString info;
    pactl({"info"}, &info);
    const QString server = info.section(QStringLiteral("Server Name: "), 1).section(QLatin1Char('\n'), 0, 0);
    std::printf("sound server: %s\n", qPrintable(server.isEmpty() ? QStringLiteral("none") : server));

    RampWindow window;
    if (!window.start()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // A microphone that hears what is played into a sink of its own.
    QString feedModule, micModule;
    pactl({"load-module", "module-null-sink", "sink_name=bench_microphone_feed", "rate=48000", "channels=2"},
          &feedModule);
    pactl({"load-module", "module-remap-source", "master=bench_microphone_feed.monitor", "source_name=bench_microphone"},
          &micModule);

    for (int run = 0; run < runs; ++run) {
        std::printf("run %d of %d, %d bursts a source\n", run + 1, runs, bursts);
        measureSources(bursts, window);
        // Without the players above: their short buffers keep the sink from rendering ahead.
        wait(2000);
        measureStart("start, attached early", true);
        measureStart("start, attached at start", false);
    }
    std::printf("aims: every offset within ±5 ms, every burst found, sound rate within ±0.1 %%, every click heard "
                "in the first second there with the sound attached early, the first within 5 ms of where it was "
                "heard\n");
    window.stop();
    pactl({"unload-module", micModule});
    pactl({"unload-module", feedModule});
    return 0;
}
