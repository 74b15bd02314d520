// Recorded pictures are stamped in whole milliseconds, so a stamp can fall just below the moment
// an output frame samples. The export must take the nearest picture: exactly one new source
// picture per output frame at speed 1 and two at speed 2, whatever the stamps' phase.
#include "BarcodeProject.h"
#include "GlDriverForExports.h"
#include "TimeBarcode.h"

#include "compose/VideoComposer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Moves every stamp of the screen video later by shiftMs and stores them in milliseconds, as a
// recording does; the pictures (and the times painted in them) stay as they are.
bool shiftStamps(const QString& path, int shiftMs)
{
    const QString shifted = path + QStringLiteral(".shifted.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-itsoffset"),
                  QString::number(shiftMs / 1000.0, 'f', 3), QStringLiteral("-i"), path, QStringLiteral("-c"),
                  QStringLiteral("copy"), QStringLiteral("-video_track_timescale"), QStringLiteral("1000"), shifted});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return false;
    QFile::remove(path);
    return QFile::rename(shifted, path);
}

} // namespace

class NearestFrameExport : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { keepGlDriverLoaded(); }
};

TEST_P(NearestFrameExport, EveryOutputFrameAdvancesBySpeedFrames)
{
    const int shiftMs = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BarcodeProject fixture;
    BarcodeProject::Options options;
    options.withCamera = false;
    options.durationMs = 6000;
    // Both slices begin after the latest first stamp, so every sample has pictures around it.
    options.slices = {{500, 2500, 1.0}, {2500, 5500, 2.0}};
    ASSERT_TRUE(fixture.create(dir.path(), options));
    ASSERT_TRUE(shiftStamps(QDir(fixture.assetsDir()).filePath(QStringLiteral("screen_0.mp4")), shiftMs));

    VideoComposer composer;
    ASSERT_TRUE(composer.loadMetadata(fixture.projectPath()));
    const QString output = dir.filePath(QStringLiteral("export.mp4"));
    composer.setOutputPath(output);
    QSignalSpy finished(&composer, &VideoComposer::composingFinished);
    ASSERT_TRUE(composer.startCompose()) << composer.lastError().toStdString();
    ASSERT_EQ(finished.size(), 1);

    const QList<QImage> frames = BarcodeProject::decodeFrames(output);
    ASSERT_EQ(frames.size(), 60 + 45);
    const QRectF screen = fixture.screenRectIn(frames.first().size());
    QList<qint64> picture; // the source picture number each output frame shows
    for (const QImage& frame : frames) {
        const std::optional<qint64> ms = TimeBarcode::read(frame, screen);
        ASSERT_TRUE(ms.has_value());
        picture.append(qRound64(double(*ms) * 30 / 1000));
    }
    int wrong = 0;
    for (int i = 1; i < picture.size(); ++i) {
        if (i == 60)
            continue; // the step across the slices' border
        const qint64 expected = i < 60 ? 1 : 2;
        if (picture[i] - picture[i - 1] != expected) {
            ++wrong;
            ADD_FAILURE() << "shift " << shiftMs << " ms, output frame " << i << ": picture " << picture[i - 1]
                          << " then " << picture[i] << ", expected a step of " << expected;
        }
        if (wrong > 5)
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(StampPhases, NearestFrameExport, ::testing::Values(0, 32, 33, 66, 99));
