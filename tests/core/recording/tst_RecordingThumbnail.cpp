/*
 * Checks thumbnail creation against a real video and against project files on disk. The fixture
 * encodes one 1280x720 clip for the whole suite and has ffmpeg extract its first frame, so the
 * expected picture comes from a separate decoding run and the tests crop and scale that reference
 * themselves. Failure cases look at three things together: the empty result, the single log line
 * and the untouched output folder. The write-back tests need no video; they compare project JSON
 * before and after the thumbnail path is inserted.
 */
#include "CapturedMessages.h"
#include "MediaFixture.h"
#include "project/RecordMetadata.h"
#include "recording/RecordingThumbnail.h"
#include "TestEnvironment.h"
#include "recording/VideoEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// One recording-sized video for the suite, with its first frame as ffmpeg decodes it.
class RecordingThumbnailTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, since encoding per test would be slow. The
    // order matters: the directory must exist before paths are built in it, and the video before
    // ffmpeg reads it.
    static void SetUpTestSuite()
    {
        media = std::make_unique<QTemporaryDir>();
        video = media->filePath(QStringLiteral("layer_1.mp4"));
        const QString reference = media->filePath(QStringLiteral("first.png"));
        ASSERT_TRUE(MediaFixture::makeVideo(video, 1.0, QSize(1280, 720)));
        // The reference is a PNG, which is lossless, so JPEG loss and scaling differences in the
        // thumbnail are what the later comparison has to tolerate.
        ASSERT_EQ(TestEnvironment::run(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-i", video, "-frames:v", "1", reference}),
                  0);
        firstFrame = QImage(reference).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(firstFrame.size(), QSize(1280, 720));
    }
    // Deletes the directory with the video and the reference in it; firstFrame stays usable
    // because it is held in memory.
    static void TearDownTestSuite() { media.reset(); }

    QString thumbnailIn(const QTemporaryDir& dir) const { return dir.filePath(QStringLiteral("thumbnail.jpg")); }

    // Held by pointer so that the directory is created when the suite starts and removed when it
    // ends, not during static initialisation and destruction.
    static std::unique_ptr<QTemporaryDir> media;
    static QString video;
    static QImage firstFrame;
};

std::unique_ptr<QTemporaryDir> RecordingThumbnailTest::media;
QString RecordingThumbnailTest::video;
QImage RecordingThumbnailTest::firstFrame;

// Mean absolute difference per channel, 0..255; the pictures must be the same size.
double meanDifference(const QImage& a, const QImage& b)
{
    // Both pictures are brought to 32 bits per pixel, because the loop below reads each scan line
    // as an array of QRgb.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                   + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // The sum covers three channels per pixel: two pictures that differ by 6 in red alone
    // everywhere give 6 / 3 = 2.
    return sum / (3.0 * x.width() * x.height());
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces existing content, and counts a short write as a failure.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST_F(RecordingThumbnailTest, FirstFrameCroppedAndNarrowed)
{
    // saved is the expected size after cropping and limiting the width to 640. QRect built from
    // two points includes both corners, so 100,100 to 899,599 is 800x500, and 640 / 800 scales the
    // height to 400. The inverted region has width 100 - 500 + 1 = -399, which makes it invalid,
    // just like the default QRect().
    struct Case { const char* name; QRect region; QSize saved; };
    const Case cases[] = {
        {"no region: the whole frame", QRect(), {640, 360}},
        {"region 100,100 to 899,599", QRect(QPoint(100, 100), QPoint(899, 599)), {640, 400}},
        {"a region 600 wide keeps its size", QRect(200, 50, 600, 300), {600, 300}},
        {"an inverted region is the whole frame", QRect(QPoint(500, 500), QPoint(100, 100)), {640, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = RecordingThumbnail::generate(video, c.region, dir.path());
        ASSERT_EQ(path, thumbnailIn(dir));
        QImage saved;
        ASSERT_TRUE(saved.load(path, "JPEG"));
        EXPECT_EQ(saved.size(), c.saved);

        QImage expected = c.region.isValid() ? firstFrame.copy(c.region) : firstFrame;
        if (expected.width() > 640)
            expected = expected.scaledToWidth(640, Qt::SmoothTransformation);
        // A crop from the wrong place or a later frame of the moving pattern is far off.
        EXPECT_LT(meanDifference(saved, expected), 5.0);
    }
}

TEST_F(RecordingThumbnailTest, SecondStopReplacesThePicture)
{
    QTemporaryDir dir;
    ASSERT_FALSE(RecordingThumbnail::generate(video, QRect(), dir.path()).isEmpty());
    // The second region is smaller than the limit and differs in size from the first result,
    // 640x360, so a leftover first picture would be noticed.
    ASSERT_FALSE(RecordingThumbnail::generate(video, QRect(0, 0, 320, 200), dir.path()).isEmpty());
    EXPECT_EQ(QImage(thumbnailIn(dir)).size(), QSize(320, 200));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"thumbnail.jpg"});
}

// A one-frame video from an encoder that reorders frames: the decoder gives its picture only
// when drained at the end of the file.
TEST_F(RecordingThumbnailTest, PictureHeldBackUntilTheEndStillCounts)
{
    QTemporaryDir dir;
    const QString single = dir.filePath(QStringLiteral("single.mp4"));
    // 1/30 s at 30 frames a second is exactly one frame.
    ASSERT_TRUE(MediaFixture::makeVideo(single, 1.0 / 30, QSize(320, 240), 30, QStringLiteral("medium")));
    EXPECT_EQ(RecordingThumbnail::generate(single, QRect(), dir.path()), thumbnailIn(dir));
    EXPECT_EQ(QImage(thumbnailIn(dir)).size(), QSize(320, 240));
}

TEST_F(RecordingThumbnailTest, FailuresGiveNoPicture)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.mp4"));
    ASSERT_TRUE(writeAll(text, "not a video at all\n"));
    const QString sound = dir.filePath(QStringLiteral("sound.m4a"));
    ASSERT_TRUE(MediaFixture::makeAudio(sound, 0.5));
    // What a recording stopped before its first frame leaves: a video stream without pictures.
    const QString empty = dir.filePath(QStringLiteral("empty.mp4"));
    {
        // The encoder is started and stopped without being given a frame, and the block destroys
        // it before the file is used.
        VideoEncoder encoder;
        EncoderConfig config;
        config.width = 320;
        config.height = 240;
        config.outputPath = empty;
        ASSERT_TRUE(encoder.initialize(config) && encoder.start());
        encoder.stop();
    }
    // Kept apart from dir, which holds the input files, so that any file found here must have come
    // from generate.
    QTemporaryDir output;

    struct Case { const char* name; QString videoPath; QString folder; QtMsgType level; QString line; };
    const Case cases[] = {
        {"no video path", QString(), output.path(), QtDebugMsg, "[Record] 跳过缩略图 路径无效:"},
        {"missing video", dir.filePath("gone.mp4"), output.path(), QtDebugMsg, "[Record] 跳过缩略图 路径无效:"},
        {"not a media file", text, output.path(), QtWarningMsg, "[Record] 无法打开视频:"},
        {"sound only", sound, output.path(), QtWarningMsg, "[Record] 找不到视频流"},
        {"no picture", empty, output.path(), QtWarningMsg, "[Record] 无法创建格式转换上下文"},
        {"folder missing", video, output.filePath("missing"), QtWarningMsg, "[Record] 保存缩略图失败:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps the count at one even though the first two cases
        // expect the same line.
        CapturedMessages messages;
        EXPECT_TRUE(RecordingThumbnail::generate(c.videoPath, QRect(), c.folder).isEmpty());
        EXPECT_EQ(messages.count(c.level, c.line), 1);
        EXPECT_TRUE(QDir(output.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST(ThumbnailWriteBack, ProjectKeepsEverythingAndGainsThePath)
{
    QTemporaryDir dir;
    RecordMetadata project;
    ASSERT_TRUE(project.initialize(QStringLiteral("session_20240305_140709_0a1b2c3d"), dir.path()));
    project.setProjectName(QStringLiteral("Full Screen 2024-03-05-14-07-09"));
    project.setLayerVideoPath(QStringLiteral("layer_1"), dir.filePath("assets/x/layer_1.mp4"));
    project.setDuration(5123);
    project.recordZoomEventStart(1000, 2.0);
    project.recordZoomEventEnd(4000);
    ASSERT_TRUE(project.save());
    const QString file = project.metadataFilePath();
    // Taken from the saved file, so the comparison below covers every key, including those this
    // test never sets.
    const QJsonObject before = QJsonDocument::fromJson(readAll(file)).object();

    const QString first = dir.filePath("assets/x/thumbnail.jpg");
    ASSERT_TRUE(RecordingThumbnail::writeIntoProject(file, first));
    QJsonObject expected = before;
    expected.insert(QStringLiteral("thumbnailPath"), first);
    EXPECT_EQ(QJsonDocument::fromJson(readAll(file)).object(), expected);

    const QString second = dir.filePath("assets/y/thumbnail.jpg");
    // A project that already has a thumbnail path gets the new one in its place; the rest is then
    // read back through RecordMetadata.
    ASSERT_TRUE(RecordingThumbnail::writeIntoProject(file, second));
    RecordMetadata reread;
    ASSERT_TRUE(reread.load(file));
    EXPECT_EQ(reread.thumbnailPath(), second);
    EXPECT_EQ(reread.projectName(), project.projectName());
    EXPECT_EQ(reread.zoomEvents().size(), 1);
}

TEST(ThumbnailWriteBack, UnusableProjectFilesAreLeftAlone)
{
    QTemporaryDir dir;
    // Truncated JSON, valid JSON whose root is an array instead of an object, and an empty file.
    const QByteArray contents[] = {"{\"version\": 1, \"sessionId\": ", "[1, 2, 3]\n", ""};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.constData());
        const QString file = dir.filePath(QStringLiteral("broken.korvanta"));
        ASSERT_TRUE(writeAll(file, content));
        EXPECT_FALSE(RecordingThumbnail::writeIntoProject(file, dir.filePath("thumbnail.jpg")));
        EXPECT_EQ(readAll(file), content);
    }
    // Writing back must not create a project file where none existed.
    const QString missing = dir.filePath(QStringLiteral("missing.korvanta"));
    EXPECT_FALSE(RecordingThumbnail::writeIntoProject(missing, dir.filePath("thumbnail.jpg")));
    EXPECT_FALSE(QFileInfo::exists(missing));
}
