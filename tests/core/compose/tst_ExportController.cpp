// The export dialog's controller: file naming, choices, and one end signal per export.
#include "BarcodeProject.h"
#include "GlDriverForExports.h"
#include "MediaProbe.h"

#include "compose/ExportController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Creates an empty file, so that a name is already taken when an export looks for one. ASSERT_TRUE
// needs a function returning void, and on failure it leaves just this function, not the test that
// called it.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The three possible end signals are added up, so a total of 1 rules out both a missing end and a
// second one of another kind. Which signal it was has to be checked separately.
int endSignals(const QSignalSpy& finished, const QSignalSpy& failed, const QSignalSpy& cancelled)
{
    return int(finished.size() + failed.size() + cancelled.size());
}

class ExportControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepGlDriverLoaded();
        BarcodeProject::Options options;
        options.slices = {{0, 1000, 1.0}, {2000, 3000, 2.0}};
        ASSERT_TRUE(m_fixture.create(m_dir.path(), options));
        m_out = m_dir.filePath(QStringLiteral("out"));
    }

    // Declared before m_fixture and so destroyed after it: the project lives inside this
    // directory, which is removed together with its contents.
    QTemporaryDir m_dir;
    BarcodeProject m_fixture;
    // Just a path: SetUp does not make the directory.
    QString m_out;
};

} // namespace

TEST(ExportControllerRules, SizesRatesAndNames)
{
    // The shorter side takes the target and the other follows in proportion, as an even number:
    // 1171 x 2532 at 720 gives 2532 * 720 / 1171 = 1556.8 and so 1556, where rounding would give
    // 1557. Small pictures are enlarged too, and an unknown choice such as 9 leaves the size
    // alone.
    const struct {
        QSize in;
        int resolution;
        QSize out;
    } sizes[] = {{{2560, 1440}, ExportController::Res_1080P, {1920, 1080}},
                 {{1170, 2532}, ExportController::Res_720P, {720, 1558}},
                 {{1171, 2532}, ExportController::Res_720P, {720, 1556}},
                 {{1920, 1080}, ExportController::Res_4K, {3840, 2160}},
                 {{1000, 1000}, ExportController::Res_720P, {720, 720}},
                 {{1000, 600}, ExportController::Original, {1000, 600}},
                 {{1000, 600}, 9, {1000, 600}}};
    for (const auto& c : sizes)
        EXPECT_EQ(ExportController::scaledSize(c.in, c.resolution), c.out) << c.in.width() << "x" << c.in.height();
    EXPECT_EQ(ExportController::framesPerSecond(ExportController::Fps_24), 24);
    EXPECT_EQ(ExportController::framesPerSecond(11), 0);

    // Slashes and line feeds become underscores, while a name that is empty, blank or ".." is
    // replaced by the fallback. Dots beside other characters may stay, since without slashes they
    // no longer lead to another folder.
    const struct {
        const char* typed;
        const char* safe;
    } names[] = {{"Demo", "Demo"},   {"", "Project"},          {"  ", "Project"},    {"..", "Project"},
                 {"a/b", "a_b"},     {"../../etc/x", ".._.._etc_x"}, {"演示 1", "演示 1"}, {"a\nb", "a_b"}};
    for (const auto& n : names)
        EXPECT_EQ(ExportController::safeFileName(QString::fromUtf8(n.typed), QStringLiteral("Project")),
                  QString::fromUtf8(n.safe))
            << n.typed;
}

TEST_F(ExportControllerTest, ExportNeverOverwritesAndEndsOnce)
{
    ExportController controller(m_fixture.projectPath());
    // Until load succeeds there is no project to take a name or a length from. close, at the end
    // of the test, must bring the empty name back.
    EXPECT_EQ(controller.defaultExportFileName(), QString());
    EXPECT_EQ(controller.exportFileSizeEstimate(), 0);
    ASSERT_TRUE(controller.load());
    EXPECT_EQ(controller.defaultExportFileName(), QStringLiteral("Demo"));
    QSignalSpy estimate(&controller, &ExportController::exportFileSizeEstimateChanged);
    controller.setExportParam(ExportController::FileFormat_MP4, ExportController::Res_720P, ExportController::Fps_24,
                              ExportController::Quality_Low);
    // One call sets all four parameters, and listeners must hear of the new estimate once rather
    // than once per parameter.
    EXPECT_EQ(estimate.size(), 1);
    // 6 s: 6 × 192000 / 8 bytes of sound plus 0.3333 × 6 × 3750000 × 0.4 × 0.3 of picture.
    EXPECT_EQ(controller.exportFileSizeEstimate(), 144000 + qint64(0.3333f * float(6 * 3750000) * 0.4f * 0.3f));

    ASSERT_TRUE(QDir().mkpath(m_out));
    // Both the plain name and its first numbered variant are taken, so the export has to go on
    // counting to Demo(2).mp4.
    touch(m_out + QStringLiteral("/Demo.mp4"));
    touch(m_out + QStringLiteral("/Demo(1).mp4"));
    controller.setOutputFileName(QString()); // empty: the project's name
    controller.setOutputPath(m_out);
    QSignalSpy finished(&controller, &ExportController::exportFinished);
    QSignalSpy failed(&controller, &ExportController::exportError);
    QSignalSpy cancelled(&controller, &ExportController::exportCancelled);
    QSignalSpy progress(&controller, &ExportController::updateProgress);
    controller.startExport();
    EXPECT_TRUE(finished.wait(60000));
    // Keeps the event loop going a little longer, so that a wrong second end signal still on its
    // way gets counted.
    QTest::qWait(200);
    EXPECT_EQ(endSignals(finished, failed, cancelled), 1);
    const QString expected = m_out + QStringLiteral("/Demo(2).mp4");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toString(), expected);
    ASSERT_FALSE(progress.isEmpty());
    for (const QList<QVariant>& p : progress) {
        EXPECT_GE(p.first().toFloat(), 0.0f);
        EXPECT_LE(p.first().toFloat(), 100.0f);
    }
    EXPECT_FLOAT_EQ(progress.last().first().toFloat(), 100.0f);
    const MediaProbe probe = MediaProbe::probe(expected);
    const MediaProbe::Stream* video = probe.firstOfType(QStringLiteral("video"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->height, 720);
    EXPECT_EQ(video->frameRate, QStringLiteral("24/1"));
    controller.close();
    EXPECT_EQ(controller.defaultExportFileName(), QString());
}

TEST_F(ExportControllerTest, CancelDeletesTheFileWithoutAnError)
{
    ExportController controller(m_fixture.projectPath());
    ASSERT_TRUE(controller.load());
    controller.setOutputPath(m_out);
    controller.setOutputFileName(QStringLiteral("Cancelled"));
    QSignalSpy finished(&controller, &ExportController::exportFinished);
    QSignalSpy failed(&controller, &ExportController::exportError);
    QSignalSpy cancelled(&controller, &ExportController::exportCancelled);
    // Cancelling from the progress signal makes sure that the export is really under way. The
    // controller is the context object, so the lambda runs in the controller's thread, and it may
    // run again if further progress arrives.
    QObject::connect(&controller, &ExportController::updateProgress, &controller, [&controller] {
        controller.cancelExport();
        // While it runs, another start or load is refused.
        controller.startExport();
        EXPECT_FALSE(controller.load());
    });
    controller.startExport();
    EXPECT_TRUE(cancelled.wait(60000));
    QTest::qWait(200);
    EXPECT_EQ(endSignals(finished, failed, cancelled), 1);
    EXPECT_FALSE(QFile::exists(m_out + QStringLiteral("/Cancelled.mp4")));
    // Would exist if the refused second startExport had begun an export under the next free name.
    EXPECT_FALSE(QFile::exists(m_out + QStringLiteral("/Cancelled(1).mp4")));
}

TEST_F(ExportControllerTest, FailureIsReportedOnce)
{
    // Without its videos the project has nothing to show.
    QFile::remove(QDir(m_fixture.assetsDir()).filePath(QStringLiteral("screen_0.mp4")));
    QFile::remove(QDir(m_fixture.assetsDir()).filePath(QStringLiteral("camera_0.mp4")));
    ExportController controller(m_fixture.projectPath());
    controller.cancelExport(); // not loaded: only logged
    // Loading still succeeds without the media files; their absence shows when the export runs.
    ASSERT_TRUE(controller.load());
    controller.setOutputPath(m_out);
    controller.setOutputFileName(QStringLiteral("Broken"));
    QSignalSpy finished(&controller, &ExportController::exportFinished);
    QSignalSpy failed(&controller, &ExportController::exportError);
    QSignalSpy cancelled(&controller, &ExportController::exportCancelled);
    controller.startExport();
    EXPECT_TRUE(failed.wait(60000));
    QTest::qWait(200);
    EXPECT_EQ(endSignals(finished, failed, cancelled), 1);
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("没有可用的视频源"));
    EXPECT_FALSE(QFile::exists(m_out + QStringLiteral("/Broken.mp4")));
}
