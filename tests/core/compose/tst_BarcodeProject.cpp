// The fixture project that the export and preview tests share: its files must carry what it
// claims, or every test built on it measures nothing.
#include "BarcodeProject.h"
#include "MediaProbe.h"
#include "TimeBarcode.h"

#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(BarcodeProject, CodeSurvivesPaintAndReadAndRejectsNoise)
{
    QImage image(320, 180, QImage::Format_RGB32);
    for (qint64 ms : {0LL, 33LL, 4567LL, TimeBarcode::kMaxMs}) {
        image.fill(Qt::gray);
        TimeBarcode::paint(image.bits(), image.width(), image.height(), int(image.bytesPerLine()), ms);
        EXPECT_EQ(TimeBarcode::read(image, QRectF(image.rect())), ms);
    }
    image.fill(Qt::black);
    EXPECT_FALSE(TimeBarcode::read(image, QRectF(image.rect())).has_value());
}

TEST(BarcodeProject, FilesCarryTheirTimesAndClicks)
{
    QTemporaryDir dir;
    BarcodeProject fixture;
    ASSERT_TRUE(fixture.create(dir.path()));

    RecordMetadata project;
    ASSERT_TRUE(project.load(fixture.projectPath()));
    EXPECT_EQ(project.videoClipListModel()->count(), 3);
    EXPECT_EQ(project.initialLayers().size(), 2);

    // Every frame of the screen video shows its own presentation time.
    const QString screen = QDir(fixture.assetsDir()).filePath(QStringLiteral("screen_0.mp4"));
    const QList<QImage> frames = BarcodeProject::decodeFrames(screen);
    ASSERT_EQ(frames.size(), 180);
    for (int n = 0; n < frames.size(); n += 7)
        EXPECT_EQ(TimeBarcode::read(frames[n], QRectF(frames[n].rect())), qRound64(n * 1000.0 / 30)) << n;

    // The click track sounds at its clicks and nowhere else.
    int channels = 0;
    const QList<float> sound = MediaProbe::decodeAudio(QDir(fixture.assetsDir()).filePath(QStringLiteral("system.m4a")),
                                                       &channels);
    const QList<double> onsets = BarcodeProject::clickOnsetsMs(sound, channels, 48000);
    ASSERT_EQ(onsets.size(), fixture.options().systemClicksMs.size());
    for (int i = 0; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i], double(fixture.options().systemClicksMs[i]), 5.0);

    // Two cuts and a 2x slice: 1500 + 750 + 1400 ms, clicks in the cuts dropped.
    EXPECT_DOUBLE_EQ(fixture.outputDurationMs(), 3650.0);
    EXPECT_FALSE(fixture.outputTimeOf(2000, 30).has_value());
    EXPECT_DOUBLE_EQ(*fixture.outputTimeOf(3100, 30), 1800.0);
    EXPECT_DOUBLE_EQ(*fixture.outputTimeOf(5000, 30), 68 * 1000.0 / 30 + 400);
    const QList<qint64> times = fixture.expectedSourceTimes(30);
    ASSERT_EQ(times.size(), 45 + 23 + 42);
    EXPECT_EQ(times[0], 0);
    EXPECT_EQ(times[45], 2500);
    EXPECT_EQ(times[46], 2566);
    EXPECT_EQ(fixture.expectedClickTimesMs(30).size(), 7);
}
