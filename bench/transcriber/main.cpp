// Transcribes the same sound with the same model through the plug-in (loaded by path and driven
// by meta-object names, as the core library does) and with whisper.cpp's command-line example
// built from the same sources:
//   whisper-cli -m <model> -f <sound> -t <threads> -l <language> -bs 1 -ng -np
// Both load the model, read the sound and run greedy decoding with fallback; each run of either
// is timed on the wall clock and in CPU seconds, alternately, and the medians and their ratios
// are printed. One recogniser thread by default: on a shared machine, threads that wait on each
// other turn the wall clock into noise.
// Without --model a tiny generated model is used; without --audio, espeak-ng speech.
//   bench_transcriber [--model m.bin] [--audio a.wav] [--seconds 60] [--threads 1] [--runs 3] [--language en]
#include "MeasuredChild.h"
#include "TinyWhisperModel.h"

#include "TranscribeConfig.h"
#include "TranscriberPluginApi.h"
#include "TranscriptResult.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Bridges the transcriber's signals to the blocking loop in main: a slot stores the outcome first
// and then emits done, which quits the QEventLoop of the current run. One object serves all runs,
// so its fields carry over from one run to the next unless main resets them.
class Finish : public QObject {
    Q_OBJECT
public:
    // Set only by completed(), so main has to clear it before each run; otherwise a failure after
    // a good run would pass as a success.
    bool ok = false;
    int segments = 0;
    QString error;
signals:
    void done();
public slots:
    void completed(const TranscriptResult& result)
    {
        ok = true;
        segments = int(result.segments.size());
        emit done();
    }
    // Leaves ok untouched: main tells a failure by ok still being false once the loop has ended.
    void failed(const QString& text)
    {
        error = text;
        emit done();
    }
};

// Blocks for at most 300,000 ms (five minutes). A program that cannot start, times out, crashes or
// returns a non-zero code gives false; the exit status is checked as well because the exit code
// means nothing after a crash.
bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Sorts its own copy, so the caller's list keeps the order of the runs. An even count gives the
// upper of the two middle values: for 1, 2, 3, 4 the index is 4 / 2 = 2 and the result 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("model"), QStringLiteral("Model file (default: a tiny generated one)."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("audio"), QStringLiteral("Sound file (default: espeak-ng speech)."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of the generated speech."), QStringLiteral("s"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("threads"), QStringLiteral("Recogniser threads."), QStringLiteral("n"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each."), QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("language"), QStringLiteral("Language key."), QStringLiteral("key"), QStringLiteral("en")});
    parser.process(app);

    // Holds the generated model and sound, which both sides read in every run, so it must live
    // until main returns; its destructor removes the files.
    QTemporaryDir work;
    QString model = parser.value(QStringLiteral("model"));
    if (model.isEmpty()) {
        model = work.filePath(QStringLiteral("ggml-tiny-random.bin"));
        if (!TinyWhisperModel::write(model)) {
            std::fprintf(stderr, "cannot write the tiny model\n");
            return 1;
        }
    }
    QString audio = parser.value(QStringLiteral("audio"));
    if (audio.isEmpty()) {
        const QString once = work.filePath(QStringLiteral("once.wav"));
        audio = work.filePath(QStringLiteral("speech.wav"));
        // espeak-ng speaks one sentence, then ffmpeg repeats it without end (-stream_loop -1) and
        // -t cuts it to the wanted length, as 16 kHz mono. The && keeps ffmpeg from starting when
        // there is no sentence to loop.
        const bool made = runTool(QStringLiteral("espeak-ng"),
                                  {QStringLiteral("-w"), once,
                                   QStringLiteral("The recorder captures the screen, the camera and the sound, "
                                                  "and the editor turns what was said into subtitles.")})
            && runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                  QStringLiteral("-stream_loop"), QStringLiteral("-1"),
                                                  QStringLiteral("-i"), once, QStringLiteral("-t"),
                                                  parser.value(QStringLiteral("seconds")), QStringLiteral("-ar"),
                                                  QStringLiteral("16000"), QStringLiteral("-ac"), QStringLiteral("1"),
                                                  audio});
        if (!made) {
            std::fprintf(stderr, "cannot make the speech (espeak-ng, ffmpeg)\n");
            return 1;
        }
    }
    const int threads = parser.value(QStringLiteral("threads")).toInt();
    // Text that is not a number reads as 0 and becomes 1, so the medians at the end always have at
    // least one value.
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    const QString language = parser.value(QStringLiteral("language"));

    QLibrary library(QStringLiteral(KORVANTA_TRANSCRIBER_PLUGIN));
    // resolve() loads the library on first use and gives null both when loading fails and when the
    // symbol is missing, so the one check below covers both cases.
    auto create = reinterpret_cast<CreateTranscriberPluginFunction>(library.resolve("createTranscriberPlugin"));
    auto transcriberOf = reinterpret_cast<GetTranscriberFromPluginFunction>(library.resolve("getTranscriberFromPlugin"));
    auto destroy = reinterpret_cast<DestroyTranscriberPluginFunction>(library.resolve("destroyTranscriberPlugin"));
    if (!create || !transcriberOf || !destroy) {
        std::fprintf(stderr, "cannot load %s: %s\n", KORVANTA_TRANSCRIBER_PLUGIN, qPrintable(library.errorString()));
        return 1;
    }
    void* handle = create();
    QObject* transcriber = transcriberOf(handle);
    Finish finish;
    // Connected by signature text, as only a QObject pointer is known here; the parameter types
    // must match the plug-in's declarations. A signal emitted from a worker thread is queued and
    // reaches the slot in this thread, while the loop runs.
    QObject::connect(transcriber, SIGNAL(transcriptionCompleted(TranscriptResult)), &finish,
                     SLOT(completed(TranscriptResult)));
    QObject::connect(transcriber, SIGNAL(transcriptionFailed(QString)), &finish, SLOT(failed(QString)));

    TranscribeConfig config;
    config.language = language;
    config.threadCount = threads;
    const std::string cli = KORVANTA_WHISPER_CLI;
    // cliArgs stores bare pointers into these strings, so they must stay alive and unchanged
    // through all the runs.
    const std::string modelArg = model.toStdString(), audioArg = audio.toStdString();
    const std::string threadArg = std::to_string(threads), languageArg = language.toStdString();
    const std::vector<const char*> cliArgs{cli.c_str(), "-m", modelArg.c_str(), "-f", audioArg.c_str(), "-t",
                                           threadArg.c_str(), "-l", languageArg.c_str(), "-bs", "1", "-ng", "-np",
                                           nullptr};

    std::vector<double> pluginSeconds, cliSeconds, pluginCpu, cliCpu;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        // Counts the whole process with all its threads, so recogniser threads are included. The
        // whisper-cli child is not part of this figure.
        const double cpuBefore = MeasuredChild::ownCpuSeconds();
        bool loaded = false;
        // Must be a direct call, since a queued one cannot hand back a value. If the call cannot
        // be made, loaded stays false and the run counts as failed.
        QMetaObject::invokeMethod(transcriber, "loadModel", Qt::DirectConnection, Q_RETURN_ARG(bool, loaded),
                                  Q_ARG(QString, model));
        finish.ok = false;
        QEventLoop loop;
        QObject::connect(&finish, &Finish::done, &loop, &QEventLoop::quit);
        // Queued, so that for a transcriber living in this thread the work starts only inside
        // loop.exec(). A done emitted before the loop runs would be lost, and the loop would then
        // wait forever.
        QMetaObject::invokeMethod(transcriber, "transcribeAsync", Qt::QueuedConnection, Q_ARG(QString, audio),
                                  Q_ARG(TranscribeConfig, config));
        if (loaded)
            loop.exec();
        pluginSeconds.push_back(double(clock.nsecsElapsed()) / 1e9);
        pluginCpu.push_back(MeasuredChild::ownCpuSeconds() - cpuBefore);
        if (!loaded || !finish.ok) {
            std::fprintf(stderr, "plug-in run failed: %s\n", loaded ? qPrintable(finish.error) : "model not loaded");
            return 1;
        }

        clock.restart();
        // The wall time includes process start and model loading, as the plug-in's includes
        // loadModel. run() polls every 20 ms, so the child's end may be noticed about that much
        // late, which weighs more on short sounds.
        const MeasuredChild::Result child = MeasuredChild::run(cliArgs);
        cliSeconds.push_back(double(clock.nsecsElapsed()) / 1e9);
        cliCpu.push_back(child.cpuSeconds);
        // Also catches a program that could not be executed, as the forked child then exits with
        // 127.
        if (!child.exitedCleanly) {
            std::fprintf(stderr, "whisper-cli failed\n");
            return 1;
        }
        std::printf("run %d: plug-in %.3f s wall %.3f s CPU (%d segments), whisper-cli %.3f s wall %.3f s CPU\n",
                    run + 1, pluginSeconds.back(), pluginCpu.back(), finish.segments, cliSeconds.back(),
                    cliCpu.back());
    }
    destroy(handle);

    std::printf("model %s, sound %s, %d threads, %d runs each\n", qPrintable(model), qPrintable(audio), threads, runs);
    // A ratio above 1 means the plug-in took longer: 12 s against 10 s prints 1.200. A zero
    // reference prints 0.000 instead of dividing by zero.
    const auto report = [](const char* what, double plugin, double reference) {
        std::printf("median %s: plug-in %.3f s, whisper-cli %.3f s, ratio %.3f\n", what, plugin, reference,
                    reference > 0 ? plugin / reference : 0.0);
    };
    // Wall and CPU medians are picked separately and may come from different runs; each ratio is
    // one of medians, not a median of per-run ratios.
    report("wall time", median(pluginSeconds), median(cliSeconds));
    report("CPU time", median(pluginCpu), median(cliCpu));
    return 0;
}

#include "main.moc"
