// Measures how picture and sound of a KorvantaEngine recording line up, and how evenly its
// frames are spaced. A window on display 0 lights up while a 1 kHz burst plays on the default
// sink at the same instant, five times: the burst is written to a playback stream whose
// latency says when it will sound, and the window ramps from black to white over 200 ms from
// that moment, so any captured frame during the ramp tells when the ramp began. The offset is
// the picture's onset minus the sound's, both read back from the files.
//   bench_recording_sync [--bursts 5]
#include "recording/KorvantaEngine.h"

#include <QCommandLineParser>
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
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr double kRampMs = 200;
constexpr int kBurstMs = 100;
const QRect kWindow(200, 200, 320, 240);

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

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

// Plays silence without a break, and a burst when asked; says when its first sample sounds.
class BurstPlayer
{
public:
    bool start()
    {
        const pa_sample_spec spec {PA_SAMPLE_S16LE, kRate, 1};
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(kRate * 2 * 30 / 1000);
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "korvanta-bench", PA_STREAM_PLAYBACK, nullptr, "burst", &spec, nullptr,
                                 &attr, &error);
        if (!m_stream)
            return false;
        m_loop.start([this] { writeChunk(); });
        return true;
    }
    void stop()
    {
        m_loop.stop();
        if (m_stream)
            pa_simple_free(m_stream);
    }
    void requestBurst() { m_burstRequested = true; }
    // When the last requested burst starts sounding; time_point{} until it was written.
    Clock::time_point lastBurst()
    {
        std::lock_guard lock(m_mutex);
        return m_lastBurst;
    }

private:
    // 5 ms of sound; the write blocks while the stream's buffer is full, which paces it.
    void writeChunk()
    {
        std::int16_t samples[kRate * 5 / 1000];
        if (m_burstRequested.exchange(false)) {
            int error = 0;
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
            std::lock_guard lock(m_mutex);
            m_lastBurst = Clock::now() + std::chrono::microseconds(latency);
            m_burstLeft = kRate * kBurstMs / 1000;
        }
        for (std::int16_t& sample : samples) {
            const bool on = m_burstLeft > 0;
            sample = on ? std::int16_t(16000 * std::sin(2 * M_PI * 1000.0 * m_phase / kRate)) : 0;
            m_burstLeft -= on ? 1 : 0;
            ++m_phase;
        }
        int error = 0;
        pa_simple_write(m_stream, samples, sizeof samples, &error);
    }

    pa_simple* m_stream = nullptr;
    LoopThread m_loop;
    int m_burstLeft = 0;
    int m_phase = 0;
    std::atomic<bool> m_burstRequested {false};
    std::mutex m_mutex;
    Clock::time_point m_lastBurst;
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
    void rampFrom(Clock::time_point start)
    {
        std::lock_guard lock(m_mutex);
        m_rampStart = start;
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
        Clock::time_point start;
        {
            std::lock_guard lock(m_mutex);
            start = m_rampStart;
        }
        const double since = start == Clock::time_point() ? -1 : msSince(start, Clock::now());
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
    Clock::time_point m_rampStart;
};

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return process.readAllStandardOutput();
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

// Times (ms) where a burst begins in the sound file: the first loud millisecond after quiet.
std::vector<double> soundOnsets(const QString& path)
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
        if (ms - lastLoud > 500) {
            // Back to the first sample of the tone's first half wave.
            qsizetype start = i;
            while (start > 0 && std::abs(samples[start - 1]) > 0.005)
                --start;
            onsets.push_back(start * 1000.0 / kRate);
        }
        lastLoud = ms;
    }
    return onsets;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("bursts"), QStringLiteral("flashes and bursts"), QStringLiteral("n"),
                      QStringLiteral("5")});
    parser.process(app);
    const int bursts = std::max(1, parser.value(QStringLiteral("bursts")).toInt());

    BurstPlayer player;
    RampWindow window;
    if (!player.start() || !window.start()) {
        std::fprintf(stderr, "no sound server or no display\n");
        return 1;
    }
    QTemporaryDir dir;
    KorvantaEngine engine;
    engine.historyListModel()->setStoragePath(dir.filePath(QStringLiteral("history")));
    engine.setRecordOutputDir(dir.path());
    engine.setRecordFps(30);
    engine.setSystemAudioEnabled(true);
    engine.setMicrophoneEnabled(false);
    if (!engine.addScreenLayer(0, QString()) || !engine.startRecord()) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }
    auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The null sink's monitor lags behind a stream that already played when it was attached;
    // it catches up within a few seconds.
    wait(3000);
    for (int i = 0; i < bursts; ++i) {
        const Clock::time_point before = player.lastBurst();
        player.requestBurst();
        while (player.lastBurst() == before)
            wait(1);
        window.rampFrom(player.lastBurst());
        wait(1300 + 37 * i); // a different phase against the frame grid each time
    }
    wait(500);
    QJSEngine js;
    js.evaluate(QStringLiteral("var stopped = null;"));
    engine.stopRecord(js.evaluate(QStringLiteral("(function(path, ms) { stopped = [path, ms]; })")));
    player.stop();
    window.stop();

    const QJSValue stopped = js.globalObject().property(QStringLiteral("stopped"));
    QFile projectFile(stopped.property(0).toString());
    projectFile.open(QIODevice::ReadOnly);
    const QJsonObject project = QJsonDocument::fromJson(projectFile.readAll()).object();
    const QString video = project.value(QStringLiteral("layerVideoPaths")).toObject().begin().value().toString();
    const QString sound = project.value(QStringLiteral("audioPath")).toString();

    const std::vector<double> times = packetTimes(video);
    const std::vector<double> greys = windowGreys(video);
    const std::vector<double> onsets = soundOnsets(sound);
    if (times.size() != greys.size() || times.size() < 2) {
        std::fprintf(stderr, "the video could not be read (%zu packets, %zu pictures)\n", times.size(), greys.size());
        return 1;
    }
    // Each frame inside a ramp tells when its ramp began; the median of those per burst.
    const double black = 16, white = 235; // limited range, as the encoder writes it
    std::vector<double> offsets;
    for (double onset : onsets) {
        std::vector<double> estimates;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double level = (greys[i] - black) / (white - black);
            if (level > 0.05 && level < 0.95 && std::abs(times[i] - onset) < 400)
                estimates.push_back(times[i] - level * kRampMs);
        }
        if (estimates.empty())
            continue;
        std::sort(estimates.begin(), estimates.end());
        offsets.push_back(estimates[estimates.size() / 2] - onset);
        std::printf("burst at %8.1f ms: picture onset %+6.1f ms from the sound (%zu frames in the ramp)\n", onset,
                    offsets.back(), estimates.size());
    }
    double spacingWorst = 0, gridWorst = 0;
    long missing = 0;
    const double interval = 1000.0 / 30;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double steps = (times[i] - times[0]) / interval;
        gridWorst = std::max(gridWorst, std::abs(steps - std::round(steps)) * interval);
        spacingWorst = std::max(spacingWorst, std::abs(times[i] - times[i - 1] - interval));
        missing += std::lround((times[i] - times[i - 1]) / interval) - 1;
    }
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    std::printf("A/V offset (picture minus sound), median of %zu bursts: %+.1f ms (aim: within 10 ms)\n",
                offsets.size(), median);
    std::printf("frames: %zu from %.1f to %.1f ms of %.1f recorded, %ld grid slots empty between them; largest "
                "distance from the 33.3 ms grid %.1f ms (aim: at most 5); largest spacing error %.1f ms\n",
                times.size(), times.front(), times.back(), stopped.property(1).toNumber(), missing, gridWorst,
                spacingWorst);
    return offsets.size() == std::size_t(bursts) ? 0 : 1;
}
