// A whole export of the barcode fixture: every kept frame at its right source time, nothing
// from the cuts, the sound's clicks in step, and failures that leave no file behind.
#include "BarcodeProject.h"
#include "GlDriverForExports.h"
#include "ImageDifference.h"
#include "MediaProbe.h"
#include "TestEnvironment.h"
#include "TimeBarcode.h"

#include "capture/PixelBuffer.h"
#include "compose/GPUFrame.h"
#include "compose/VideoComposer.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "sources/BuiltinBackgrounds.h"
#include "subtitles/SubtitleLayoutManager.h"
#include "subtitles/SubtitleListModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <csignal>

#include <gtest/gtest.h>

namespace {

// The barcode of the source frame a decoder hands out for ms: the one nearest to it, a tie
// going to the later (frames at n·1000/30 ms, stored in 1/15360 s).
qint64 shownSourceFrameMs(qint64 ms, int fps)
{
    // fps must divide 15360 evenly, otherwise the truncated tick count no longer matches the frame
    // grid. At 30 fps a frame is exactly 512 ticks.
    const qint64 ticks = 15360 / fps;
    // A millisecond is 15.36 ticks, so the time is rounded to the nearest tick before whole frames
    // are counted.
    const qint64 target = qint64(std::llround(ms * 15.36));
    // Adding half a frame before the division rounds to the nearest frame, with a tie going up.
    // For ms = 50 at 30 fps the target is 768 ticks and (1536 + 512) / 1024 = 2, the frame at 67
    // ms; for ms = 49 it is 753 ticks and the result is 1, the frame at 33 ms. This holds for
    // times from 0 on, since integer division truncates towards zero.
    const qint64 n = (2 * target + ticks) / (2 * ticks);
    return qRound64(n * 1000.0 / fps);
}

// Slices are half open: a time equal to endMs is already outside, unless another slice starts
// there. The times are source times, before any cut is taken out.
bool inSomeSlice(const BarcodeProject& fixture, qint64 ms)
{
    for (const BarcodeProject::Slice& slice : fixture.options().slices)
        if (ms >= slice.startMs && ms < slice.endMs)
            return true;
    return false;
}

// The caption box the project's caption settings give a text on a canvas, in pixels.
QRectF captionBox(const RecordMetadata& project, const QString& text, QSize canvas)
{
    // A fresh layout manager for each call, so no earlier text or canvas can influence the box.
    // Canvas, style and position are set first because the rectangle is taken from what updateText
    // returns.
    SubtitleLayoutManager layout;
    layout.setCanvasSize(canvas);
    layout.setStyleConfig(project.subtitle().style);
    layout.setPositionConfig(project.subtitle().position);
    const SubtitleRect r = layout.updateText(text);
    // The layout answers in fractions of the canvas, so x and width scale by its width, y and
    // height by its height.
    return QRectF(r.x * canvas.width(), r.y * canvas.height(), r.width * canvas.width(), r.height * canvas.height());
}

// What a frame shows where a caption box may be, in the red channel (the pictures are grey).
struct CaptionSample
{
    int plain = 0; // the picture's own grey, at the top-left corner
    int padding = 0; // inside the box, left and right of the text
    int above = 0; // just above the box
    int brightest = 0; // the brightest pixel where the text goes
};

// Reads single pixels at fixed offsets from the box, so the box has to lie inside the frame with
// more than five rows free above it, and has to be wider and higher than the 10 pixel inset on
// each side. The pixel at (5, 5) must lie outside the box, as it is the reference for the picture
// without a caption.
CaptionSample sampleCaption(const QImage& frame, const QRectF& box)
{
    CaptionSample s;
    s.plain = qRed(frame.pixel(5, 5));
    const int y = int(box.center().y());
    // Three pixels in from either edge is still padding, beside the text. The mean of both sides
    // evens out small coding differences.
    s.padding = (qRed(frame.pixel(int(box.left()) + 3, y)) + qRed(frame.pixel(int(box.right()) - 4, y))) / 2;
    s.above = qRed(frame.pixel(int(box.center().x()), int(box.top()) - 5));
    const QRect text = box.toRect().adjusted(10, 10, -10, -10);
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive comparisons.
    for (int ty = text.top(); ty <= text.bottom(); ++ty)
        for (int tx = text.left(); tx <= text.right(); ++tx)
            s.brightest = std::max(s.brightest, qRed(frame.pixel(tx, ty)));
    return s;
}

// The default caption box is black at half opacity, the text white.
::testing::AssertionResult showsCaption(const CaptionSample& s, int tolerance)
{
    // Black at half opacity leaves about half of the grey: 150 becomes 150 * 127 / 255 = 74. The
    // picture must be bright enough for the two to differ by more than the tolerance, or a missing
    // box would look like a present one.
    const int darkened = s.plain * 127 / 255;
    // All three signs are needed: the box is darkened, the picture just above it is untouched, and
    // something nearly white stands where the text goes. A frame that is dark as a whole fails on
    // the last.
    if (std::abs(s.padding - darkened) <= tolerance && std::abs(s.above - s.plain) <= tolerance && s.brightest > 220)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no caption: grey " << s.plain << ", box " << s.padding << " (expected "
                                         << darkened << "), above " << s.above << ", text " << s.brightest;
}

::testing::AssertionResult showsNoCaption(const CaptionSample& s, int tolerance)
{
    // Neither a darkened box nor a brighter text pixel may show. Darker pixels in the text area
    // alone do not count, as only the maximum is kept.
    if (std::abs(s.padding - s.plain) <= tolerance && s.brightest <= s.plain + tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a caption: grey " << s.plain << ", box " << s.padding << ", text "
                                         << s.brightest;
}

// A frame of one BGRA colour.
std::unique_ptr<GPUFrame> solidFrame(int width, int height, QColor colour)
{
    // create() hands over a reference that this function must give back with release().
    PixelBuffer* buffer = PixelBuffer::create(PixelBuffer::Format::BGRA8, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are addressed through the stride, which may be larger than width * 4. The bytes
            // of a pixel lie in the order blue, green, red, alpha.
            std::uint8_t* p = buffer->planeData(0) + y * buffer->planeStride(0) + x * 4;
            p[0] = std::uint8_t(colour.blue()), p[1] = std::uint8_t(colour.green()), p[2] = std::uint8_t(colour.red()),
            p[3] = 255;
        }
    std::unique_ptr<GPUFrame> frame = GPUFrame::createFromPixelBuffer(buffer, width, height);
    // The local reference is dropped only after the frame has been made from the buffer; from here
    // on the caller owns just the frame.
    buffer->release();
    return frame;
}

// One composed frame (source and timeline at ms) of the project's screen layer in one colour;
// null when none came.
QImage composedSolidScreen(VideoComposer& composer, const RecordMetadata& project, QColor colour, qint64 ms)
{
    // The snapshot carries the placement of the project's first layer, so the project must have at
    // least one. The frame supplies only the colour.
    auto layer = std::make_shared<LayerComposeInfo>();
    layer->snapshot = project.initialLayers().first();
    layer->frame = solidFrame(640, 360, colour);
    QImage image;
    // The composed frame is a plain pointer that is not freed here: it stays with the composer, so
    // it is copied into an image at once. Callers check isNull() to notice that no frame came.
    if (GPUFrame* frame = composer.composeOneFrame(ms, ms, {layer}, false, false))
        composer.downloadFrameToQImage(frame, image);
    return image;
}

// Gives each test its own temporary folder with a freshly made project, so a test may change and
// save the project without touching another. Most tests edit the project on disk or in memory, run
// a composer on it and then inspect the frames or the file.
class VideoComposerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before any composer of the test is created.
        keepGlDriverLoaded();
        ASSERT_TRUE(m_dir.isValid());
        // With KEEP_EXPORT set to a non-empty value the folder stays after the test, so its
        // exports and saved pictures can be looked at.
        m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP_EXPORT"));
        ASSERT_TRUE(m_fixture.create(m_dir.path()));
    }

    // Both recorded sounds muted in the saved project.
    void muteSound()
    {
        // The change goes through the file because the composers under test load the project from
        // its path. Call this before loadMetadata, or the composer still has the sound on.
        RecordMetadata project;
        ASSERT_TRUE(project.load(m_fixture.projectPath()));
        project.setMuteSystemAudio(true);
        project.setMuteMicrophone(true);
        ASSERT_TRUE(project.save());
    }

    // Declared before the fixture so that the folder is destroyed after it.
    QTemporaryDir m_dir;
    BarcodeProject m_fixture;
};

} // namespace

// Checks the exported file from outside, in three passes: stream properties from the probe, then
// every decoded picture against its barcode and caption, then the clicks in the decoded sound.
TEST_F(VideoComposerTest, ExportShowsEveryKeptFrameAndItsSound)
{
    VideoComposer composer;
    ASSERT_TRUE(composer.loadMetadata(m_fixture.projectPath()));
    const QString output = m_dir.filePath(QStringLiteral("export.mp4"));
    composer.setOutputPath(output);
    // The spies are attached before startCompose, which runs the whole export before it returns; a
    // signal sent during it would be missed by a later spy.
    QSignalSpy finished(&composer, &VideoComposer::composingFinished);
    QSignalSpy progress(&composer, &VideoComposer::progressUpdated);
    ASSERT_TRUE(composer.startCompose()) << composer.lastError().toStdString();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toString(), output);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last().at(0).toDouble(), 1.0);

    const MediaProbe probe = MediaProbe::probe(output, true);
    ASSERT_TRUE(probe.ok);
    const MediaProbe::Stream* video = probe.firstOfType(QStringLiteral("video"));
    const MediaProbe::Stream* audio = probe.firstOfType(QStringLiteral("audio"));
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codecName, QStringLiteral("h264"));
    EXPECT_EQ(video->raw.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video->raw.value(QStringLiteral("color_range")).toString(), QStringLiteral("tv"));
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    // One entry for each output frame, holding the source time it should show. The frame count
    // must match exactly, while the durations may be off by one frame, 33.3 ms.
    const QList<qint64> expected = m_fixture.expectedSourceTimes(30);
    EXPECT_EQ(video->frameCount, expected.size());
    EXPECT_NEAR(video->duration * 1000, m_fixture.outputDurationMs(), 1000.0 / 30);
    EXPECT_NEAR(probe.duration * 1000, m_fixture.outputDurationMs(), 1000.0 / 30);

    const QList<QImage> frames = BarcodeProject::decodeFrames(output);
    // Stops here on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(frames.size(), expected.size());
    // A sample for viewing by hand; it outlives the test only with KEEP_EXPORT. The fixture must
    // yield at least 51 frames.
    frames[50].save(m_dir.filePath(QStringLiteral("frame50.png")));
    const QRectF screen = m_fixture.screenRectIn(frames.first().size());
    RecordMetadata project;
    ASSERT_TRUE(project.load(m_fixture.projectPath()));
    int captioned = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const std::optional<qint64> shown = TimeBarcode::read(frames[i], screen);
        ASSERT_TRUE(shown.has_value()) << "frame " << i;
        // The expected time is where the timeline asks, but the barcode tells which source frame
        // was drawn, so the request is first mapped to the nearest frame. One millisecond is left
        // for rounding.
        EXPECT_NEAR(double(*shown), double(shownSourceFrameMs(expected[i], 30)), 1.0) << "frame " << i;
        EXPECT_TRUE(inSomeSlice(m_fixture, *shown)) << "frame " << i << " shows cut time " << *shown;
        // The cue of the frame's source time, in its laid-out box; between cues, nothing.
        const QString cue = BarcodeProject::cueAt(expected[i]);
        // The cue is chosen by the requested time, not by the barcode, because the two can lie on
        // different sides of a cue's edge.
        if (!cue.isEmpty()) {
            ++captioned;
            EXPECT_TRUE(showsCaption(sampleCaption(frames[i], captionBox(project, cue, frames[i].size())), 10))
                << "frame " << i << " at " << expected[i] << " ms";
        } else {
            // Each text has a box of its own size, so a bare frame is checked at the place of
            // every cue. A caption that stays too long is caught whichever cue it belongs to.
            for (const BarcodeProject::Cue& c : BarcodeProject::cues())
                EXPECT_TRUE(showsNoCaption(sampleCaption(frames[i], captionBox(project, c.text, frames[i].size())), 10))
                    << "frame " << i << " at " << expected[i] << " ms";
        }
    }
    // Guards against the loop passing without having met captions.
    EXPECT_GT(captioned, 20);

    int channels = 0;
    const QList<float> sound = MediaProbe::decodeAudio(output, &channels);
    const QList<double> onsets = BarcodeProject::clickOnsetsMs(sound, channels, 48000);
    const QList<double> clicks = m_fixture.expectedClickTimesMs(30);
    // The counts must agree before pairing by index: a lost or doubled click would shift all later
    // pairs.
    ASSERT_EQ(onsets.size(), clicks.size());
    for (int i = 0; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i], clicks[i], 10.0) << "click " << i;
}

// With both sounds muted the file has no audio stream at all, rather than a silent one. The test
// also gives a folder as the output path and expects the composer to report the file it made
// there.
TEST_F(VideoComposerTest, MutedSoundIsLeftOut)
{
    muteSound();
    VideoComposer composer;
    ASSERT_TRUE(composer.loadMetadata(m_fixture.projectPath()));
    composer.setOutputPath(m_dir.path()); // a folder: "<project name>.mp4" in it
    ASSERT_TRUE(composer.startCompose()) << composer.lastError().toStdString();
    const QString output = m_dir.filePath(QStringLiteral("Demo.mp4"));
    EXPECT_EQ(composer.outputPath(), output);
    const MediaProbe probe = MediaProbe::probe(output);
    EXPECT_NE(probe.firstOfType(QStringLiteral("video")), nullptr);
    EXPECT_EQ(probe.firstOfType(QStringLiteral("audio")), nullptr);
}

// Each case leaves one reason for the bare frames: the first has its switch off, the second is
// switched on with a file that does not exist. Either way the export itself must succeed.
TEST_F(VideoComposerTest, HiddenOrUnreadableSubtitlesLeaveTheFramesBare)
{
    const struct {
        const char* name;
        bool enabled;
        QString srtPath;
    } cases[] = {
        {"hidden", false, QDir(m_fixture.assetsDir()).filePath(QStringLiteral("out.srt"))},
        {"missing file", true, QDir(m_fixture.assetsDir()).filePath(QStringLiteral("gone.srt"))},
    };
    for (const auto& c : cases) {
        // Loads what the previous case saved. Both fields are set in every round, so nothing of
        // that case carries over.
        RecordMetadata project;
        ASSERT_TRUE(project.load(m_fixture.projectPath()));
        SubtitleMetadata subtitle = project.subtitle();
        subtitle.enabled = c.enabled;
        subtitle.srtPath = c.srtPath;
        project.setSubtitle(subtitle);
        ASSERT_TRUE(project.save());
        VideoComposer composer;
        ASSERT_TRUE(composer.loadMetadata(m_fixture.projectPath()));
        const QString output = m_dir.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(c.name)));
        composer.setOutputPath(output);
        ASSERT_TRUE(composer.startCompose()) << c.name << ": " << composer.lastError().toStdString();
        const QList<QImage> frames = BarcodeProject::decodeFrames(output);
        const QList<qint64> expected = m_fixture.expectedSourceTimes(30);
        ASSERT_EQ(frames.size(), expected.size()) << c.name;
        // Only frames whose source time has a cue are examined, as these are the ones that would
        // show a caption if the setting were ignored.
        for (int i = 0; i < frames.size(); ++i) {
            const QString cue = BarcodeProject::cueAt(expected[i]);
            if (!cue.isEmpty())
                EXPECT_TRUE(showsNoCaption(sampleCaption(frames[i], captionBox(project, cue, frames[i].size())), 10))
                    << c.name << ", frame " << i;
        }
    }
}

// cancelCompose is called from inside a progress report, while startCompose is still running. A
// cancelled export returns false but counts neither as finished nor as failed: exactly one
// composingCancelled is sent, even if several reports ask for it.
TEST_F(VideoComposerTest, CancelStopsBeforeTheNextFrame)
{
    VideoComposer composer;
    ASSERT_TRUE(composer.loadMetadata(m_fixture.projectPath()));
    composer.setOutputPath(m_dir.filePath(QStringLiteral("cancelled.mp4")));
    QObject::connect(&composer, &VideoComposer::progressUpdated, &composer, [&composer] { composer.cancelCompose(); });
    QSignalSpy cancelled(&composer, &VideoComposer::composingCancelled);
    QSignalSpy finished(&composer, &VideoComposer::composingFinished);
    QSignalSpy failed(&composer, &VideoComposer::composingError);
    EXPECT_FALSE(composer.startCompose());
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
    // Progress stays where the export stopped and does not jump to the end.
    EXPECT_LT(composer.progress(), 0.5);
    EXPECT_FALSE(composer.isComposing());
}

TEST_F(VideoComposerTest, FullDiskGivesOneErrorAndNoFile)
{
    VideoComposer composer;
    ASSERT_TRUE(composer.loadMetadata(m_fixture.projectPath()));
    const QString output = m_dir.filePath(QStringLiteral("full.mp4"));
    composer.setOutputPath(output);
    QSignalSpy failed(&composer, &VideoComposer::composingError);
    QSignalSpy finished(&composer, &VideoComposer::composingFinished);
    // The file may not grow past 16 KB: writes fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Left at its default, SIGXFSZ would end the process at the first write past the limit;
    // ignored, the write fails with an error that the composer can report.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = composer.startCompose();
    // The limit covers the whole process, so it is lifted before any check runs. A fatal check
    // placed between the two calls would return with the limit still in force and spoil later
    // tests.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(composer.lastError().isEmpty());
    // The beginning of the file that did fit must be gone as well.
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST_F(VideoComposerTest, SoundStampedFarPastTheRecordingFailsTheExport)
{
    // An ordinary AAC file whose first sample is stamped 100,000,000 s in: filling that lead
    // with silence would take terabytes.
    const QString crafted = QDir(m_fixture.assetsDir()).filePath(QStringLiteral("crafted.m4a"));
    // Needs the ffmpeg tool at run time. Only the timestamps are shifted: the file still holds
    // just two seconds of sound.
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("ffmpeg"),
                                   {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=2", "-ac", "2", "-ar",
                                    "48000", "-c:a", "aac", "-output_ts_offset", "100000000", crafted}),
              0);
    RecordMetadata project;
    ASSERT_TRUE(project.load(m_fixture.projectPath()));
    // Takes the place of the recorded microphone sound, and is saved because the composer reads
    // the project from disk.
    project.setMicrophonePath(crafted);
    ASSERT_TRUE(project.save());
    VideoComposer composer;
    ASSERT_TRUE(composer.loadMetadata(m_fixture.projectPath()));
    const QString output = m_dir.filePath(QStringLiteral("crafted.mp4"));
    composer.setOutputPath(output);
    QSignalSpy failed(&composer, &VideoComposer::composingError);
    QSignalSpy finished(&composer, &VideoComposer::composingFinished);
    EXPECT_FALSE(composer.startCompose());
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(finished.isEmpty());
    // The message is compared so that the test does not pass on some other failure, such as a file
    // that cannot be opened.
    EXPECT_TRUE(composer.lastError().contains(QStringLiteral("音频时间戳超出录制范围"))) << composer.lastError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST_F(VideoComposerTest, TheDefaultOutputReplacesALinkInTheProject)
{
    muteSound();
    RecordMetadata project;
    ASSERT_TRUE(project.load(m_fixture.projectPath()));
    const QString victim = m_dir.filePath(QStringLiteral("precious.bin"));
    ASSERT_TRUE(TestEnvironment::writeFile(victim, "the user's own file"));
    // No output path is set in this test, so the composer falls back to the project's name in its
    // assets folder. The link has to sit at exactly that place to be met.
    const QString output = QDir(m_fixture.assetsDir()).filePath(project.projectName() + QStringLiteral(".mp4"));
    ASSERT_TRUE(QFile::link(victim, output));
    VideoComposer composer;
    ASSERT_TRUE(composer.loadMetadata(m_fixture.projectPath()));
    ASSERT_TRUE(composer.startCompose()) << composer.lastError().toStdString();
    EXPECT_EQ(composer.outputPath(), output);
    // Writing through the link would have changed this file. Together with the next check it shows
    // that the link was replaced by a regular file and its target left alone.
    EXPECT_EQ(TestEnvironment::readFile(victim), QByteArray("the user's own file"));
    EXPECT_FALSE(QFileInfo(output).isSymLink());
    EXPECT_NE(MediaProbe::probe(output).firstOfType(QStringLiteral("video")), nullptr);
}

// Tests the two static helpers without an export. Segments are numbered in output frames and both
// ends are inclusive; cuts between clips in the source leave no gap in the output.
TEST(VideoComposer, SegmentsAndOutputPaths)
{
    RecordMetadata project;
    QTemporaryDir dir;
    ASSERT_TRUE(project.initialize(QStringLiteral("s"), dir.path()));
    // A project without clips gives no segments.
    EXPECT_TRUE(VideoComposer::buildSegments(project, 30).empty());
    const struct {
        qint64 start, end;
        double speed;
    } clips[] = {{0, 1000, 1.0}, {5000, 7000, 2.0}, {9000, 10001, 1.0}};
    for (const auto& c : clips) {
        VideoClip clip;
        clip.setStartMs(c.start);
        clip.setEndMs(c.end);
        clip.setSpeed(c.speed);
        project.videoClipListModel()->addClip(clip);
    }
    const std::vector<EncodeSegment> segments = VideoComposer::buildSegments(project, 30);
    ASSERT_EQ(segments.size(), 3u);
    // 1000 ms at 30 fps are 30 frames, 0 to 29. The second clip lasts 2000 ms but plays at double
    // speed, so it also takes 30 frames, 30 to 59. The third starts at 60 and ends at 90.
    EXPECT_EQ(segments[0].startFrame, 0);
    EXPECT_EQ(segments[0].endFrame, 29);
    EXPECT_EQ(segments[1].startFrame, 30);
    EXPECT_EQ(segments[1].endFrame, 59);
    EXPECT_EQ(segments[2].endFrame, 60 + 31 - 1); // 1001 ms: 30.03 frames round up

    const QString assets = dir.filePath(QStringLiteral("assets"));
    // Four forms of path: empty falls back to the assets folder, an existing folder gets the
    // project's name in it, a path without a suffix is taken as a folder even though it does not
    // exist, and a path with a suffix is kept as the file.
    EXPECT_EQ(VideoComposer::resolveOutputPath(QString(), assets, QStringLiteral("P")), assets + QStringLiteral("/P.mp4"));
    EXPECT_EQ(VideoComposer::resolveOutputPath(dir.path(), assets, QStringLiteral("P")), dir.filePath(QStringLiteral("P.mp4")));
    EXPECT_EQ(VideoComposer::resolveOutputPath(dir.filePath(QStringLiteral("new")), assets, QStringLiteral("P")),
              dir.filePath(QStringLiteral("new/P.mp4")));
    EXPECT_EQ(VideoComposer::resolveOutputPath(dir.filePath(QStringLiteral("x.mov")), assets, QStringLiteral("P")),
              dir.filePath(QStringLiteral("x.mov")));
}

// Takes the preview's way into the composer: init() with metadata already in memory and layers
// whose frames the caller supplies, instead of loading and decoding a project.
TEST_F(VideoComposerTest, PreviewFrameFromLayersTheEngineDecoded)
{
    ComposerConfig config;
    config.metadata = QSharedPointer<RecordMetadata>::create();
    ASSERT_TRUE(config.metadata->load(m_fixture.projectPath()));
    config.metadata->modifyLayerShadow(0);
    config.composeMode = 0; // the processor's compositor
    VideoComposer composer;
    ASSERT_TRUE(composer.init(config));
    EXPECT_EQ(composer.compositionSize(), QSize(640, 360));
    EXPECT_FALSE(composer.isPreviewResolutionReduced());

    auto layer = std::make_shared<LayerComposeInfo>();
    layer->snapshot = config.metadata->initialLayers().first();
    layer->frame = solidFrame(64, 36, Qt::red);
    const std::vector<std::shared_ptr<LayerComposeInfo>> layers{layer};

    // The screen fills the canvas but for its padding; the background shows around it.
    config.metadata->setCanvasPadding(20);
    // The padding was changed after init(), so the composer has to see it through the shared
    // metadata. Both rounds must show the red layer in the centre; they differ only at the corner,
    // which lies in the padding.
    for (const bool layersOnly : {false, true}) {
        GPUFrame* frame = composer.composeOneFrame(0, 0, layers, false, layersOnly);
        ASSERT_NE(frame, nullptr);
        QImage image;
        ASSERT_TRUE(composer.downloadFrameToQImage(frame, image));
        const QColor centre = image.pixelColor(320, 180);
        EXPECT_GT(centre.red(), 240) << layersOnly;
        EXPECT_LT(centre.blue(), 15) << layersOnly;
        const QColor corner = image.pixelColor(4, 4);
        if (layersOnly) {
            // Without the background the uncovered canvas is fully transparent, so alpha is tested
            // here and colour in the other branch.
            EXPECT_EQ(corner.alpha(), 0);
        } else {
            EXPECT_NEAR(corner.red(), 0x20, 2);
            EXPECT_NEAR(corner.blue(), 0x40, 2);
        }
    }
    EXPECT_EQ(VideoComposer::reducedPreviewSize(QSize(3840, 2160)), QSize(1920, 1080));
    // The height is brought down to 1080 and the width follows in proportion: 2560 * 1080 / 1600 =
    // 1728.
    EXPECT_EQ(VideoComposer::reducedPreviewSize(QSize(2560, 1600)), QSize(1728, 1080));
}

// A built-in wallpaper named by its id fills the canvas around the padded screen.
TEST_F(VideoComposerTest, BuiltinWallpaperIsDrawnBehindTheLayers)
{
    ComposerConfig config;
    config.metadata = QSharedPointer<RecordMetadata>::create();
    ASSERT_TRUE(config.metadata->load(m_fixture.projectPath()));
    config.metadata->modifyLayerShadow(0);
    config.metadata->modifyRenderMouse(false);
    config.metadata->setCanvasPadding(20);
    const QString name = builtinBackgroundFileNames().value(0);
    // value(0) returns an empty string when the list is empty, which is caught here instead of
    // being hashed.
    ASSERT_FALSE(name.isEmpty());
    BackgroundMetadata background;
    background.type = 1;
    // The id is the MD5 of the wallpaper's full path, in hex. It has to be made from the same
    // string the composer's lookup uses, so the path is hashed before anything is cut from it.
    background.builtInImageId = QString::fromLatin1(
        QCryptographicHash::hash(builtinBackgroundImagePath(name).toUtf8(), QCryptographicHash::Md5).toHex());
    config.metadata->setBackground(background);
    config.composeMode = 0;
    VideoComposer composer;
    ASSERT_TRUE(composer.init(config));

    const QImage image = composedSolidScreen(composer, *config.metadata, QColor(150, 150, 150), 500);
    ASSERT_FALSE(image.isNull());
    // The wallpaper scaled to the canvas: its corner, not the black a missing background leaves.
    const QImage wallpaper = QImage(builtinBackgroundImagePath(name).mid(3)).scaled(image.size(), Qt::IgnoreAspectRatio,
                                                                                   Qt::SmoothTransformation);
    const QColor got = image.pixelColor(2, 2), want = wallpaper.pixelColor(2, 2);
    // The tolerance of 40 below would let black pass for a dark wallpaper, so black is ruled out
    // separately. The tolerance itself allows for a different scaling method than Qt's.
    EXPECT_GT(std::max({got.red(), got.green(), got.blue()}), 8) << "not black";
    EXPECT_NEAR(got.red(), want.red(), 40);
    EXPECT_NEAR(got.green(), want.green(), 40);
    EXPECT_NEAR(got.blue(), want.blue(), 40);
    EXPECT_NEAR(image.pixelColor(320, 180).red(), 150, 3) << "the screen layer on top";
}

// A project whose picture shows the cursor already gets no second one drawn over it; the
// user's switch hides it the same way.
TEST_F(VideoComposerTest, NoCursorIsDrawnOverARecordingThatShowsIt)
{
    struct Case
    {
        const char* name;
        bool inPicture;
        bool renderMouse;
    };
    // Each case sets both flags, as the cases share one project file and would otherwise inherit
    // the last saved values.
    const Case cases[] = {{"drawn", false, true}, {"in the picture", true, true}, {"switched off", false, false}};
    std::map<std::string, QImage> frames;
    for (const Case& c : cases) {
        ComposerConfig config;
        config.metadata = QSharedPointer<RecordMetadata>::create();
        ASSERT_TRUE(config.metadata->load(m_fixture.projectPath()));
        config.metadata->modifyLayerShadow(0);
        config.metadata->setCursorInPicture(c.inPicture);
        config.metadata->modifyRenderMouse(c.renderMouse);
        ASSERT_TRUE(config.metadata->save());
        // As the editor opens it: from the file.
        ASSERT_TRUE(config.metadata->load(m_fixture.projectPath()));
        config.composeMode = 0;
        VideoComposer composer;
        ASSERT_TRUE(composer.init(config));
        // The names serve as keys and are repeated in the comparisons below. A misspelt key would
        // silently add a null image to the map.
        frames[c.name] = composedSolidScreen(composer, *config.metadata, QColor(90, 140, 200), 1000);
        ASSERT_FALSE(frames[c.name].isNull()) << c.name;
    }
    // The recording's own cursor is not in these solid pictures, so the two ways of leaving the
    // cursor out must give equal frames up to a step of 3.
    const ImageDifference off = ImageDifference::compare(frames["in the picture"], frames["switched off"], QRect(), 3);
    EXPECT_EQ(off.differingPixels, 0) << "largest step " << off.largestStep;
    // The counter-check: with neither flag against it a cursor does appear at 1000 ms. Without
    // this, the comparison above would also pass if no cursor were ever drawn.
    const ImageDifference drawn = ImageDifference::compare(frames["drawn"], frames["switched off"], QRect(), 40);
    EXPECT_GT(drawn.differingPixels, 50) << "the cursor where the track is";
}

// Walks one composer through changes made while it is in use and composes again after each. The
// model and the switch take effect with the next frame; a new position needs
// reloadSubtitleConfig().
TEST_F(VideoComposerTest, PreviewDrawsTheCueOfTheMoment)
{
    ComposerConfig config;
    config.metadata = QSharedPointer<RecordMetadata>::create();
    ASSERT_TRUE(config.metadata->load(m_fixture.projectPath()));
    config.metadata->modifyLayerShadow(0);
    config.metadata->modifyRenderMouse(false);
    config.composeMode = 0;
    VideoComposer composer;
    ASSERT_TRUE(composer.init(config));
    // Handed to the composer by address and destroyed before it, being declared later. It must
    // stay alive while frames are composed with it.
    SubtitleListModel cues;
    ASSERT_TRUE(cues.loadFromSrtFile(config.metadata->subtitle().srtPath));

    auto layer = std::make_shared<LayerComposeInfo>();
    layer->snapshot = config.metadata->initialLayers().first();
    layer->frame = solidFrame(640, 360, QColor(150, 150, 150));
    const std::vector<std::shared_ptr<LayerComposeInfo>> layers{layer};
    // Source and timeline time are the same here. The result is a null image when no frame came.
    const auto compose = [&](qint64 sourceMs, bool layersOnly = false) {
        QImage image;
        GPUFrame* frame = composer.composeOneFrame(sourceMs, sourceMs, layers, false, layersOnly);
        if (frame)
            composer.downloadFrameToQImage(frame, image);
        return image;
    };
    const QSize canvas(640, 360);
    // Computed once from the original position and kept, so that it can later be checked that the
    // old place is empty.
    const QRectF first = captionBox(*config.metadata, QStringLiteral("First line"), canvas);

    QImage image = compose(500);
    ASSERT_FALSE(image.isNull());
    // The project's captions are enabled, yet nothing is drawn until a cue model is set. The
    // tolerance is tighter than in the export tests because these frames have not been through a
    // video encoder.
    EXPECT_TRUE(showsNoCaption(sampleCaption(image, first), 2)) << "no cue model yet";
    composer.setSubtitleListModel(&cues);
    image = compose(500);
    EXPECT_TRUE(showsCaption(sampleCaption(image, first), 3));
    image.save(m_dir.filePath(QStringLiteral("preview_caption.png")));
    EXPECT_TRUE(showsNoCaption(sampleCaption(compose(2000), first), 2)) << "between cues";
    EXPECT_TRUE(showsNoCaption(sampleCaption(compose(500, true), first), 2)) << "layers only";

    // The switch is read at every frame.
    SubtitleMetadata subtitle = config.metadata->subtitle();
    subtitle.enabled = false;
    config.metadata->setSubtitle(subtitle);
    EXPECT_TRUE(showsNoCaption(sampleCaption(compose(500), first), 2)) << "switched off";
    // Reloading reports false while captions are switched off.
    EXPECT_FALSE(composer.reloadSubtitleConfig());

    // A new place takes effect on reload.
    subtitle.enabled = true;
    subtitle.position.y = 0.5f;
    config.metadata->setSubtitle(subtitle);
    ASSERT_TRUE(composer.reloadSubtitleConfig());
    const QRectF moved = captionBox(*config.metadata, QStringLiteral("First line"), canvas);
    // The two boxes must not overlap, or one caption could satisfy or break the checks for both
    // places.
    ASSERT_GT(moved.top(), first.bottom());
    image = compose(500);
    EXPECT_TRUE(showsCaption(sampleCaption(image, moved), 3));
    EXPECT_TRUE(showsNoCaption(sampleCaption(image, first), 2));

    composer.setSubtitleListModel(nullptr);
    EXPECT_TRUE(showsNoCaption(sampleCaption(compose(500), moved), 2)) << "model taken away";
}
