/*
 * Drives RecordSession from folder creation to saved project and checks the files left on disk,
 * with generated pictures and tones in place of real captures. Each test sets up its layers in a
 * Canvas, gives the list to the session, initializes and starts it, feeds it, stops it, and then
 * reads the media back through MediaProbe and ToneAnalysis. The Canvas is declared before the
 * session because the session works on the borrowed layer list until it is destroyed. Many checks
 * depend on real time, so their limits leave room for a slow machine.
 */
#include "recording/AudioEncoder.h"
#include "CapturedMessages.h"
#include "sources/LayerInfo.h"
#include "sources/LayerListModel.h"
#include "MediaProbe.h"
#include "capture/PixelBufferRef.h"
#include "capture/PixelFrameData.h"
#include "project/RecordMetadata.h"
#include "recording/RecordSession.h"
#include "recording/SessionFrameGate.h"
#include "SyntheticSound.h"
#include "TestEnvironment.h"
#include "SyntheticVideo.h"
#include "ToneAnalysis.h"
#include "recording/VideoEncoder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Each sound source has its own pitch, so a decoded file shows which source went into it. Both
// tones fit whole cycles into a 100 ms window (44 and 100), which keeps one from leaking into the
// measurement of the other.
constexpr double kSystemToneHz = 440;
constexpr double kMicrophoneToneHz = 1000;

// The rate is fixed at 48000, and the sound arithmetic below counts on it: one millisecond is 48
// frames and 10 ms are 480. Another rate here would put the block lengths and their timestamps out
// of step.
AudioFormat format(int channels, int bits, bool isFloat)
{
    AudioFormat f;
    f.sampleRate = 48000;
    f.channels = channels;
    f.bitsPerSample = bits;
    f.isFloat = isFloat;
    return f;
}

// The two inputs differ in channel count and in sample type, so one recording takes 16-bit stereo
// and float mono side by side.
const AudioFormat kSystemFormat = format(2, 16, false);
const AudioFormat kMicrophoneFormat = format(1, 32, true);

// The layers of one test; the list only borrows them.
class Canvas
{
public:
    // Without a videoSize the layer has no known picture size. Camera layers are added this way to
    // have their encoder wait for the first frame; a screen layer that should record from the
    // start needs a size here.
    LayerInfo* add(const QString& id, LayerType type, const QSize& videoSize = QSize())
    {
        // The vector holds pointers, so the address given to the model and to the caller stays
        // good when a later add makes the vector grow.
        owned.push_back(std::make_unique<LayerInfo>(id, type));
        LayerInfo* layer = owned.back().get();
        layer->setLayerName(id);
        layer->setVideoSize(videoSize);
        model.addLayer(layer);
        return layer;
    }

    // Declared before the model, so it is destroyed after it: the model never outlives the layers
    // it points to.
    std::vector<std::unique_ptr<LayerInfo>> owned;
    LayerListModel model {nullptr};
};

// Hands a picture over as the controller does: in a frame object that lives for the call.
void submitPicture(RecordSession& session, const QString& layerId, PixelBuffer* buffer)
{
    // The frame is a local and gone when this function returns, so the session has to take what it
    // needs from it during submitLayerFrame and may not keep its address.
    PixelFrameData frame(buffer);
    frame.setSize(QSize(buffer->width(), buffer->height()));
    frame.setLayerId(layerId);
    session.submitLayerFrame(layerId, &frame);
}

// Feeds a session in real time as the captures would: one layer at 60 fps and both sound
// sources in 10 ms blocks of a steady tone each, also while the session is paused.
class Feeder
{
public:
    // The wall clock starts here and not in run(), so pictures, sound position and tone phase
    // carry on from one run() to the next. Time spent between two runs is owed to the next one.
    Feeder(RecordSession& session, const QString& layerId, QSize size)
        : m_session(session)
        , m_layerId(layerId)
        , m_picture(PixelBufferRef::adopt(SyntheticVideo::makeFrame(size.width(), size.height(), 0)))
    {
        m_wall.start();
    }

    // Blocks the calling thread for about that many milliseconds while it feeds the session and
    // handles Qt events, so queued signals arrive during the run.
    void run(int ms)
    {
        QElapsedTimer span;
        span.start();
        while (span.elapsed() < ms) {
            const qint64 now = m_wall.elapsed();
            // Picture n is due at n * 1000 / 60 ms, compared in whole numbers so that no rounding
            // adds up: picture 3 is due at 50 ms, as 50 * 60 = 3 * 1000. One picture at most goes
            // out per pass, so after a stall the missed ones follow one by one.
            if (now * 60 >= m_pictures * 1000) {
                SyntheticVideo::paint(m_picture.get(), int(m_pictures));
                submitPicture(m_session, m_layerId, m_picture.get());
                ++m_pictures;
            }
            // Sound due by now less sound already sent. With 4800 frames sent and 112 ms on the
            // clock, 112 * 48 - 4800 = 576 frames are owed and go out as one block; below 480 the
            // block waits for a later pass. A stall therefore makes a longer block, not a hole in
            // the tone.
            const qint64 owed = now * 48 - m_soundFrames;
            if (owed >= 480) {
                AudioData system = SyntheticSound::toneBlock(kSystemFormat, m_soundFrames, int(owed), kSystemToneHz, 0.5);
                AudioData mic = SyntheticSound::toneBlock(kMicrophoneFormat, m_soundFrames, int(owed), kMicrophoneToneHz,
                                                          0.5);
                // The stamp is the wall time at the end of the block, since its last frame has
                // just fallen due. Both sources get the same one.
                system.timestampMs = mic.timestampMs = QDateTime::currentMSecsSinceEpoch();
                m_session.submitAudioData(system);
                m_session.submitMicrophoneData(mic);
                m_soundFrames += owed;
            }
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }

private:
    RecordSession& m_session;
    QString m_layerId;
    PixelBufferRef m_picture;
    QElapsedTimer m_wall;
    qint64 m_pictures = 0;
    qint64 m_soundFrames = 0;
};

// A file that cannot be opened or parsed gives an empty object, so callers need just the one
// isEmpty() check before they read values.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Amplitude of a frequency in a decoded sound file's first channel: the median over its 100 ms
// windows, leaving out the first and the last, so that a splice at a pause does not count.
double toneIn(const QString& path, double frequencyHz)
{
    int channels = 0;
    const QList<float> samples = MediaProbe::decodeAudio(path, &channels);
    if (channels < 1)
        return 0;
    // 4800 frames are the 100 ms left out at each end. The counts are signed, so for a file
    // shorter than that frames - kEdge goes negative and the loop does not run.
    constexpr qsizetype kEdge = 4800;
    const qsizetype frames = samples.size() / channels;
    std::vector<double> mono;
    for (qsizetype f = kEdge; f < frames - kEdge; ++f)
        mono.push_back(samples.at(f * channels));
    return ToneAnalysis::windowedAmplitudeAt(mono, frequencyHz, 48000);
}

// The first stream of that type when the probed file holds one in that codec; it lives as
// long as the probe.
const MediaProbe::Stream* streamOf(const MediaProbe& probe, const char* type, const char* codec)
{
    // Just the first stream of the type is looked at: if it has another codec the result is null,
    // even when a later stream would match. A failed probe gives null too, so one ASSERT_TRUE on
    // the result covers the three cases.
    const MediaProbe::Stream* stream = probe.ok ? probe.firstOfType(QLatin1String(type)) : nullptr;
    return stream && stream->codecName == QLatin1String(codec) ? stream : nullptr;
}

// Longest step in seconds between neighbouring presentation times, or 0 with fewer than two
// packets. A pause that had been written into the file would show up here as one long step.
double largestPacketGap(const QString& path)
{
    const QList<QJsonObject> packets = MediaProbe::packets(path);
    std::vector<double> times;
    for (const QJsonObject& packet : packets)
        times.push_back(packet.value(QStringLiteral("pts_time")).toString().toDouble());
    // Packets are stored in decoding order, which need not be the order of presentation, so the
    // times are sorted before neighbours are compared.
    std::sort(times.begin(), times.end());
    double gap = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        gap = std::max(gap, times[i] - times[i - 1]);
    return gap;
}

} // namespace

TEST(RecordSessionSetup, InitializeNamesTheRecordingAndMakesItsFolders)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("Movies/Korvanta"));
    RecordSession first;
    RecordSession second;
    // Both sessions get the same root. Their asset folders and project files are named after the
    // id, so two equal ids would make them write over each other.
    ASSERT_TRUE(first.initialize(root, QSize(1280, 720), 30));
    ASSERT_TRUE(second.initialize(root, QSize(1280, 720), 30));

    const QRegularExpression idForm(QStringLiteral("^session_\\d{8}_\\d{6}_[0-9a-f]{8}$"));
    EXPECT_TRUE(idForm.match(first.sessionId()).hasMatch()) << first.sessionId().toStdString();
    EXPECT_NE(first.sessionId(), second.sessionId());
    EXPECT_EQ(first.assetsDir(), QDir(root).filePath(QStringLiteral("assets/") + first.sessionId()));
    EXPECT_TRUE(QFileInfo(first.assetsDir()).isDir());
    EXPECT_EQ(first.metadata()->metadataFilePath(), QDir(root).filePath(first.sessionId() + QStringLiteral(".korvanta")));

    const QString id = first.sessionId();
    // A second initialize is refused and has no effect: the id stays as it was and the other root
    // is not even created.
    EXPECT_FALSE(first.initialize(tmp.filePath(QStringLiteral("other")), QSize(640, 480), 30));
    EXPECT_EQ(first.sessionId(), id);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("other"))));

    // Stopping a session that never started saves nothing.
    EXPECT_FALSE(first.stop());
    EXPECT_FALSE(QFileInfo::exists(first.metadata()->metadataFilePath()));
}

// The recorded time is two runs of 1200 ms with a pause of 800 ms between them. Sound and pictures
// keep coming through the pause, so anything let in by mistake would lengthen a file or break its
// tone.
TEST(RecordSessionFiles, LayerAndBothSoundsFollowTheRecordingClockThroughAPause)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("Movies/Korvanta"));
    const QSize size(640, 360);
    Canvas canvas;
    canvas.add(QStringLiteral("layer_1"), LayerType_Screen, size);
    canvas.add(QStringLiteral("layer_2"), LayerType_Image)->setBackgroundColor(QStringLiteral("#336699"));

    auto session = std::make_unique<RecordSession>();
    session->setLayerListModel(&canvas.model);
    QStringList devicesAskedFor;
    session->setGetLayerDeviceCallback([&devicesAskedFor](const QString& layerId) -> void* {
        devicesAskedFor << layerId;
        return nullptr;
    });
    session->setSystemAudioEnabled(true);
    session->setRecordQuality(RecordSession::RecordQuality_Low);
    ASSERT_TRUE(session->initialize(root, size, 30));
    ASSERT_TRUE(session->initializeAudioEncoder(kSystemFormat));
    session->setMicrophoneEnabled(true);
    ASSERT_TRUE(session->initializeMicrophoneEncoder(kMicrophoneFormat));
    // The paths are copied now because the session is deleted before the files are read.
    const QString assets = session->assetsDir();
    const QString projectPath = session->metadata()->metadataFilePath();
    QSignalSpy errors(session.get(), &RecordSession::encoderError);

    ASSERT_TRUE(session->start());
    // The screen layer alone is asked for its device, as the image layer gets no video file. The
    // callback returns null, and the start has to succeed all the same.
    EXPECT_EQ(devicesAskedFor, QStringList {QStringLiteral("layer_1")});
    const QList<VideoEncoder*> videoEncoders = session->findChildren<VideoEncoder*>();
    ASSERT_EQ(videoEncoders.size(), 1);
    EXPECT_EQ(videoEncoders.first()->config().qp, 28);
    EXPECT_EQ(videoEncoders.first()->config().frameRate, 30);

    Feeder feeder(*session, QStringLiteral("layer_1"), size);
    feeder.run(1200);
    session->pause();
    const qint64 atPause = session->currentTimestamp();
    feeder.run(800);
    EXPECT_EQ(session->currentTimestamp(), atPause) << "the clock stands still while paused";
    session->resume();
    EXPECT_LT(session->currentTimestamp() - atPause, 100) << "and goes on from where it stood";
    feeder.run(1200);
    // Read before stop(), which sets the clock back to 0. About 2400 ms are expected; with the
    // pause counted in it would be near 3200 and miss the upper limit.
    const qint64 clock = session->recordingDuration();
    EXPECT_GT(clock, 2300);
    EXPECT_LT(clock, 2800) << "the pause is left out";

    EXPECT_TRUE(session->stop());
    EXPECT_EQ(session->currentTimestamp(), 0);
    session.reset(); // a recorded session leaves its files when deleted
    // The spy keeps what it caught after the session is gone, so errors raised during stop or
    // deletion count as well.
    EXPECT_EQ(errors.count(), 0);

    const QJsonObject project = readJson(projectPath);
    ASSERT_FALSE(project.isEmpty());
    const QString video = QDir(assets).filePath(QStringLiteral("layer_1.mp4"));
    const QString system = QDir(assets).filePath(QStringLiteral("system_audio.m4a"));
    const QString mic = QDir(assets).filePath(QStringLiteral("microphone.m4a"));
    EXPECT_EQ(project.value(QStringLiteral("layerVideoPaths")).toObject(),
              (QJsonObject {{QStringLiteral("layer_1"), video}}));
    EXPECT_EQ(project.value(QStringLiteral("audioPath")).toString(), system);
    EXPECT_EQ(project.value(QStringLiteral("microphonePath")).toString(), mic);
    // The session runs on for a moment between the reading of the clock and the stop, hence the 50
    // ms of slack.
    EXPECT_NEAR(project.value(QStringLiteral("duration")).toDouble(), double(clock), 50);
    EXPECT_EQ(project.value(QStringLiteral("frameRate")).toInt(), 30);
    // The image layer is stored in the project although it has no entry among the video paths, and
    // its colour becomes the background.
    EXPECT_EQ(project.value(QStringLiteral("initialLayers")).toArray().size(), 2);
    EXPECT_TRUE(project.value(QStringLiteral("projectName")).toString().startsWith(QStringLiteral("Full Screen ")));
    EXPECT_EQ(project.value(QStringLiteral("background")).toObject().value(QStringLiteral("backgroundColor")).toString(),
              QStringLiteral("#336699"));

    const double seconds = clock / 1000.0;
    const MediaProbe layer = MediaProbe::probe(video, true);
    const MediaProbe::Stream* picture = streamOf(layer, "video", "h264");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 360);
    EXPECT_NEAR(layer.duration, seconds, 0.2);
    // Captured at 60 fps, written at about 30.
    EXPECT_GT(picture->frameCount / seconds, 27);
    // For 2.4 s about 144 pictures are handed in and 72 should be written; the limits allow
    // roughly 65 to 74.
    EXPECT_LT(picture->frameCount / seconds, 31);
    // Neighbouring frames lie about 0.033 s apart at 30 a second, while the pause would leave a
    // step of about 0.8 s.
    EXPECT_LT(largestPacketGap(video), 0.15) << "the paused span is not in the file";

    for (const QString& path : {system, mic}) {
        SCOPED_TRACE(path.toStdString());
        const MediaProbe sound = MediaProbe::probe(path);
        const MediaProbe::Stream* track = streamOf(sound, "audio", "aac");
        ASSERT_TRUE(track);
        EXPECT_EQ(track->sampleRate, 48000);
        // The microphone delivers one channel, yet its file has two like that of the system sound.
        EXPECT_EQ(track->channels, 2);
        EXPECT_NEAR(sound.duration, seconds, 0.2);
    }
    // The tones go in at amplitude 0.5. Above 0.3 leaves room for loss in the encoder, and below
    // 0.05 for the other pitch shows that the sources do not end up in each other's file.
    EXPECT_GT(toneIn(system, kSystemToneHz), 0.3);
    EXPECT_LT(toneIn(system, kMicrophoneToneHz), 0.05);
    EXPECT_GT(toneIn(mic, kMicrophoneToneHz), 0.3);
    EXPECT_LT(toneIn(mic, kSystemToneHz), 0.05);
}

// Sound comes stamped when it was made, and late: what was made while the clock ran is kept
// when it comes during the pause that ends the recording (the captures hand over their last
// sound as they stop), what was made after that pause is not.
TEST(RecordSessionFiles, SoundOnItsWayWhenTheRecordingEndsIsKept)
{
    QTemporaryDir tmp;
    const QSize size(320, 240);
    Canvas canvas;
    canvas.add(QStringLiteral("layer_1"), LayerType_Screen, size);
    RecordSession session;
    session.setLayerListModel(&canvas.model);
    session.setSystemAudioEnabled(true);
    ASSERT_TRUE(session.initialize(tmp.path(), size, 30));
    ASSERT_TRUE(session.initializeAudioEncoder(kSystemFormat));
    const QString path = QDir(session.assetsDir()).filePath(QStringLiteral("system_audio.m4a"));
    ASSERT_TRUE(session.start());

    constexpr qint64 kLateMs = 150;
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    qint64 frames = 0;
    // Sends in one block what was made since the last call, stamped with the end of that span.
    // With 480 frames sent and a call for 25 ms after the start, until is 1200 and 720 frames go
    // out. Times before the start give a negative count and send nothing, which is how the first
    // 150 ms pass.
    const auto deliverUpTo = [&](qint64 madeUntilMs, double hz) {
        const qint64 until = (madeUntilMs - startMs) * 48;
        if (until <= frames)
            return;
        AudioData block = SyntheticSound::toneBlock(kSystemFormat, frames, int(until - frames), hz, 0.5);
        block.timestampMs = madeUntilMs;
        session.submitAudioData(block);
        frames = until;
    };
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < 1500) {
        deliverUpTo(QDateTime::currentMSecsSinceEpoch() - kLateMs, kSystemToneHz);
        QThread::msleep(10);
    }
    session.pause();
    const qint64 pausedAt = QDateTime::currentMSecsSinceEpoch();
    const qint64 clock = session.recordingDuration();
    // Longer than the 150 ms stamped after the pause below, so that sound already lies in the past
    // when it is handed over.
    QThread::msleep(200);
    // The loop stopped about 150 ms short of the pause, so this block fills the end of the
    // recording although it arrives while the clock stands still. The next one starts exactly
    // where it ends and has the other pitch, so a trace of it can be found in the file.
    deliverUpTo(pausedAt, kSystemToneHz);
    deliverUpTo(pausedAt + 150, kMicrophoneToneHz); // made after the end
    EXPECT_TRUE(session.stop());

    const MediaProbe sound = MediaProbe::probe(path);
    ASSERT_TRUE(sound.ok);
    EXPECT_NEAR(sound.duration, clock / 1000.0, 0.04) << "nothing of the last 150 ms is lost";
    int channels = 0;
    const QList<float> samples = MediaProbe::decodeAudio(path, &channels);
    ASSERT_GT(channels, 0);
    const std::vector<double> mono = ToneAnalysis::monoSamples(samples, channels);
    // Takes the stretch from 7200 to 2400 frames before the end, that is 150 to 50 ms. It lies
    // within the block delivered after the pause, so the tone is missing here if late sound is
    // dropped.
    const std::vector<double> end(mono.end() - std::min<std::ptrdiff_t>(mono.size(), 9600) + 2400, mono.end() - 2400);
    EXPECT_GT(ToneAnalysis::amplitudeAt(end, kSystemToneHz, 48000), 0.3) << "the last sound made";
    EXPECT_LT(ToneAnalysis::windowedAmplitudeAt(mono, kMicrophoneToneHz, 48000, 0.99), 0.05)
        << "nothing made after the end";
}

TEST(RecordSessionFiles, UnsavableProjectFailsTheStopAndKeepsTheMedia)
{
    QTemporaryDir tmp;
    const QSize size(320, 240);
    Canvas canvas;
    canvas.add(QStringLiteral("layer_1"), LayerType_Screen, size);
    auto session = std::make_unique<RecordSession>();
    session->setLayerListModel(&canvas.model);
    ASSERT_TRUE(session->initialize(tmp.path(), size, 30));
    const QString projectPath = session->metadata()->metadataFilePath();
    const QString video = QDir(session->assetsDir()).filePath(QStringLiteral("layer_1.mp4"));
    // A folder where the project file goes: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(projectPath));

    ASSERT_TRUE(session->start());
    // About twelve pictures at 30 a second, well over the five asked for below. The feeder sends
    // sound too, for which this session has no encoders.
    Feeder(*session, QStringLiteral("layer_1"), size).run(400);
    CapturedMessages log;
    EXPECT_FALSE(session->stop());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Session] 工程文件保存失败:")), 1);
    // Deleting the session after the failed save must not clear away the recorded media, which is
    // why the file is probed after this.
    session.reset();

    EXPECT_TRUE(QFileInfo(projectPath).isDir());
    const MediaProbe file = MediaProbe::probe(video, true);
    const MediaProbe::Stream* picture = streamOf(file, "video", "h264");
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->frameCount, 5);
}

TEST(RecordSessionFiles, FailedStartLeavesNothingBehind)
{
    // One way for start() to fail: layers fills the canvas, withList decides whether the session
    // gets it.
    struct Case
    {
        const char* name;
        std::function<void(Canvas&)> layers;
        bool withList;
        bool blockLayerFile; // layer_1 cannot get its file
    };
    // In the first case the camera has no size and so cannot fail the start by itself; the screen
    // layer after it does. The second has nothing to record as video.
    const Case cases[] = {
        {"screen layer whose file cannot be made",
         [](Canvas& c) {
             c.add(QStringLiteral("camera"), LayerType_Camera);
             c.add(QStringLiteral("layer_1"), LayerType_Screen, QSize(320, 240));
         },
         true, true},
        {"only an image layer", [](Canvas& c) { c.add(QStringLiteral("layer_1"), LayerType_Image); }, true, false},
        {"no layer list", [](Canvas&) {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        // Two levels that do not exist yet, so the checks at the end can tell how far the clean-up
        // goes: root must disappear, its parent must stay.
        const QString root = tmp.filePath(QStringLiteral("new/root"));
        Canvas canvas;
        c.layers(canvas);
        auto session = std::make_unique<RecordSession>();
        if (c.withList)
            session->setLayerListModel(&canvas.model);
        session->setSystemAudioEnabled(true);
        ASSERT_TRUE(session->initialize(root, QSize(320, 240), 30));
        // Sound is set up before the start, so the failure has to undo this as well for the root
        // to be removed.
        ASSERT_TRUE(session->initializeAudioEncoder(kSystemFormat));
        if (c.blockLayerFile)
            ASSERT_TRUE(QDir().mkpath(QDir(session->assetsDir()).filePath(QStringLiteral("layer_1.mp4"))));

        CapturedMessages log;
        EXPECT_FALSE(session->start());
        EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Session::start] [7/10] 图层编码器初始化失败")), 1);
        EXPECT_TRUE(session->findChildren<VideoEncoder*>().isEmpty()) << "no encoder is left running";
        EXPECT_EQ(session->currentTimestamp(), 0);
        EXPECT_FALSE(QFileInfo::exists(session->metadata()->metadataFilePath()));
        session.reset();
        EXPECT_FALSE(QFileInfo::exists(root)) << "the folders the session made are gone";
        EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("new"))).isDir()) << "but not more";
    }
}

TEST(RecordSessionFiles, EncoderFailuresWhileRecordingAreReportedOncePerFile)
{
    QTemporaryDir tmp;
    Canvas canvas;
    canvas.add(QStringLiteral("layer_1"), LayerType_Screen, QSize(320, 240));
    canvas.add(QStringLiteral("Cam 1"), LayerType_Camera); // size known only from its first frame
    RecordSession session;
    session.setLayerListModel(&canvas.model);
    session.setSystemAudioEnabled(true);
    ASSERT_TRUE(session.initialize(tmp.path(), QSize(320, 240), 30));
    ASSERT_TRUE(session.initializeAudioEncoder(kSystemFormat));
    const QDir assets(session.assetsDir());
    // A folder with the name of the video file keeps the camera's encoder from being made. The
    // start still succeeds, because that encoder is not tried before the first frame.
    ASSERT_TRUE(QDir().mkpath(assets.filePath(QStringLiteral("Cam 1.mp4"))));
    QSignalSpy errors(&session, &RecordSession::encoderError);
    ASSERT_TRUE(session.start());

    const PixelBufferRef camera = PixelBufferRef::adopt(SyntheticVideo::makeFrame(641, 361, 0));
    submitPicture(session, QStringLiteral("Cam 1"), camera.get());
    // The second frame meets the same obstacle but must add no second report. No events are
    // handled before the count, so the report has to come within the call.
    submitPicture(session, QStringLiteral("Cam 1"), camera.get());
    ASSERT_EQ(errors.count(), 1) << "a camera that cannot get its encoder";
    EXPECT_EQ(errors.at(0).at(0).toString(), assets.filePath(QStringLiteral("Cam 1.mp4")));

    // What the encoders report from their threads reaches the session.
    const QList<VideoEncoder*> video = session.findChildren<VideoEncoder*>();
    const QList<AudioEncoder*> sound = session.findChildren<AudioEncoder*>();
    ASSERT_EQ(video.size(), 1);
    ASSERT_EQ(sound.size(), 1);
    // Three rounds make six reports from two encoders, of which one per file may come through:
    // with the camera's that makes three in total.
    for (int i = 0; i < 3; ++i) {
        QThread* reporter = QThread::create([&] {
            emit video.first()->encodingError(QStringLiteral("发送帧失败: test"));
            emit sound.first()->encodingError(QStringLiteral("接收包失败: test"));
        });
        reporter->start();
        // Waiting for each thread keeps the reports in order, video before sound, and keeps the
        // lists it refers to alive while it runs.
        reporter->wait();
        delete reporter;
    }
    // The session gets reports from other threads through its event loop, so the test has to let
    // events run. The extra round afterwards brings in surplus reports before the exact count is
    // checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 3; }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.count(), 3);
    EXPECT_EQ(errors.at(1).at(0).toString(), assets.filePath(QStringLiteral("layer_1.mp4")));
    EXPECT_EQ(errors.at(1).at(1).toString(), QStringLiteral("发送帧失败: test"));
    EXPECT_EQ(errors.at(2).at(0).toString(), assets.filePath(QStringLiteral("system_audio.m4a")));

    EXPECT_TRUE(session.stop()) << "the recording itself goes on and is saved";
}

TEST(RecordSessionFiles, LateCameraEncoderScalesLaterSizesIntoOneFile)
{
    QTemporaryDir tmp;
    Canvas canvas;
    LayerInfo* camera = canvas.add(QStringLiteral("camera"), LayerType_Camera);
    RecordSession session;
    session.setLayerListModel(&canvas.model);
    ASSERT_TRUE(session.initialize(tmp.path(), QSize(1920, 1080), 30));
    ASSERT_TRUE(session.start()) << "a camera layer waits for its first frame";
    EXPECT_TRUE(session.findChildren<VideoEncoder*>().isEmpty());

    CapturedMessages log;
    const PixelBufferRef small = PixelBufferRef::adopt(SyntheticVideo::makeFrame(641, 361, 0));
    const PixelBufferRef nearly = PixelBufferRef::adopt(SyntheticVideo::makeFrame(643, 363, 0));
    const PixelBufferRef large = PixelBufferRef::adopt(SyntheticVideo::makeFrame(800, 600, 0));
    // The small buffer comes back at the end, so the encoder meets its first size again after the
    // large one. Ten frames each make 40 in all.
    const PixelBuffer* sequence[] = {small.get(), nearly.get(), large.get(), small.get()};
    int submitted = 0;
    for (const PixelBuffer* buffer : sequence) {
        for (int i = 0; i < 10; ++i, ++submitted) {
            SyntheticVideo::paint(const_cast<PixelBuffer*>(buffer), submitted);
            submitPicture(session, QStringLiteral("camera"), const_cast<PixelBuffer*>(buffer));
            QThread::msleep(40); // past the frame interval: every frame passes
        }
        // The small buffer has two turns; the count of 10 picks the first, right after the encoder
        // was made. Its size comes from the frame and not from the 1920 x 1080 given to
        // initialize.
        if (buffer == small.get() && submitted == 10) {
            const QList<VideoEncoder*> encoders = session.findChildren<VideoEncoder*>();
            ASSERT_EQ(encoders.size(), 1);
            // Even like the captures' own sizes: the odd pixel is cropped, nothing is scaled.
            EXPECT_EQ(encoders.first()->config().width, 640);
            EXPECT_EQ(encoders.first()->config().height, 360);
            EXPECT_EQ(camera->videoSize(), QSize(641, 361));
        }
        if (buffer == large.get())
            EXPECT_EQ(camera->videoSize(), QSize(800, 600));
    }
    EXPECT_EQ(session.findChildren<VideoEncoder*>().size(), 1) << "the same encoder throughout";
    // Going from 800 x 600 back to 641 x 361 adds no second warning either.
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Session] 帧尺寸变更:")), 1) << "643 x 363 is no change";
    const QString video = session.metadata()->layerVideoPaths().value(QStringLiteral("camera"));
    ASSERT_TRUE(session.stop());

    const MediaProbe file = MediaProbe::probe(video, true);
    const MediaProbe::Stream* picture = streamOf(file, "video", "h264");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 360);
    // All 40 frames must be there, so a change of size may neither restart the file nor drop what
    // was waiting in the encoder.
    EXPECT_EQ(picture->frameCount, submitted) << "nothing before the size change is lost";
    EXPECT_EQ(QDir(QFileInfo(video).path()).entryList({QStringLiteral("*.mp4")}).size(), 1);
}

// Frames from two capture threads of their own, as the captures hand them over: a screen layer
// whose encoder is made at the start and a camera whose encoder its first frame makes, there.
// They run on through a pause, the stop and the session's end (behind the gate that lets them
// in), and the GUI thread hears what it shows: the camera's size, its encoder, its file.
TEST(RecordSessionThreads, FramesFromCaptureThreadsThroughPauseStopAndTheSessionsEnd)
{
    QTemporaryDir tmp;
    Canvas canvas;
    canvas.add(QStringLiteral("screen"), LayerType_Screen, QSize(320, 240));
    LayerInfo* camera = canvas.add(QStringLiteral("camera"), LayerType_Camera);
    auto session = std::make_unique<RecordSession>();
    session->setLayerListModel(&canvas.model);
    ASSERT_TRUE(session->initialize(tmp.path(), QSize(320, 240), 30));
    ASSERT_TRUE(session->start());
    SessionFrameGate gate;
    gate.open(session.get());

    // A capture thread: a new picture every 15 ms until it goes.
    struct Capture
    {
        // The thread starts inside the initializer list and uses running and handedOver at once.
        // Members are initialized in order of declaration, so thread has to stay declared after
        // those two.
        Capture(SessionFrameGate& gate, const QString& layerId, QSize size)
            : thread([this, &gate, layerId, size] {
                for (int index = 0; running; ++index) {
                    const PixelBufferRef picture =
                        PixelBufferRef::adopt(SyntheticVideo::makeFrame(size.width(), size.height(), index));
                    PixelFrameData frame(picture.get());
                    frame.setSize(size);
                    frame.setTimestampMs(QDateTime::currentMSecsSinceEpoch());
                    gate.submit(layerId, &frame);
                    ++handedOver;
                    std::this_thread::sleep_for(std::chrono::milliseconds(15));
                }
            })
        {
        }
        ~Capture()
        {
            // The flag must be cleared before the join, or the loop would never end. An early
            // return from a failed ASSERT also passes here, and as the captures are declared last
            // they are joined before gate and session are destroyed.
            running = false;
            thread.join();
        }
        std::atomic<bool> running {true};
        std::atomic<int> handedOver {0};
        std::thread thread;
    };
    Capture screenCapture(gate, QStringLiteral("screen"), QSize(320, 240));
    Capture cameraCapture(gate, QStringLiteral("camera"), QSize(160, 120));
    // A condition that is never true makes waitFor use up its whole time.
    const auto runFor = [](int ms) { TestEnvironment::waitFor([] { return false; }, ms); };

    ASSERT_TRUE(TestEnvironment::waitFor([&] { return camera->videoSize() == QSize(160, 120); }, 5000));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return session->findChildren<VideoEncoder*>().size() == 2; }, 5000));
    // The camera's encoder is made on a capture thread, but Qt requires a child object to live in
    // the thread of its parent, so it has to be moved before the session can own it.
    for (const VideoEncoder* encoder : session->findChildren<VideoEncoder*>())
        EXPECT_EQ(encoder->thread(), session->thread()) << "the camera's encoder lives where the session does";
    const QString cameraVideo = session->metadata()->layerVideoPaths().value(QStringLiteral("camera"));
    const QString screenVideo = session->metadata()->layerVideoPaths().value(QStringLiteral("screen"));
    ASSERT_FALSE(cameraVideo.isEmpty());
    runFor(600);
    session->pause();
    runFor(300);
    session->resume();
    runFor(600);
    ASSERT_TRUE(session->stop());
    // Frames still reach the stopped session for 100 ms. The gate is then closed before the
    // session is deleted, since the capture threads run on and would otherwise call into a deleted
    // object.
    runFor(100);
    gate.close();
    session.reset();
    // At one frame every 15 ms, about six more should be handed over in the 100 ms that follow.
    const int atTheEnd = cameraCapture.handedOver;
    runFor(100);
    EXPECT_GT(cameraCapture.handedOver, atTheEnd) << "frames still come, and go nowhere";

    for (const auto& [path, size] : {std::pair(screenVideo, QSize(320, 240)), std::pair(cameraVideo, QSize(160, 120))}) {
        SCOPED_TRACE(path.toStdString());
        const MediaProbe file = MediaProbe::probe(path, true);
        const MediaProbe::Stream* picture = streamOf(file, "video", "h264");
        ASSERT_TRUE(picture);
        // Each file keeps the size of its own layer; the camera's 160 x 120 is not stretched to
        // the 320 x 240 of the session.
        EXPECT_EQ(QSize(picture->width, picture->height), size);
        // About 1.3 s recorded at 30 a second; the camera's from its first frame on.
        EXPECT_GT(picture->frameCount, 20);
    }
}
