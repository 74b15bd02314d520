// The project reader fed seeded mutations of valid project files: no crash, no sanitizer
// report, every value it keeps within range, a save that reads back the same, and nothing
// written outside the project's folder.
#include "FileFuzzer.h"
#include "FolderSnapshot.h"
#include "TestEnvironment.h"
#include "project/CameraClipListModel.h"
#include "project/JsonRead.h"
#include "project/LayerType.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using TestEnvironment::readFile;
using TestEnvironment::writeFile;


// A project with something in every part of the file.
QByteArray fullProject(const QString& folder)
{
    RecordMetadata project;
    project.initialize(QStringLiteral("full"), folder);
    project.setCanvasSize(QSize(1920, 1080));
    project.setDuration(61000);
    project.setStartTime(QDateTime::fromMSecsSinceEpoch(1700000000000));
    LayerSnapshot screen;
    screen.layerId = QStringLiteral("screen");
    screen.layerType = LayerType_Screen;
    screen.geometry = QRectF(0, 0, 1, 1);
    screen.orginSourceRegion = QRect(0, 0, 1920, 1080);
    screen.sourceRegion = QRect(100, 50, 800, 600);
    screen.videoSize = QSize(1920, 1080);
    project.addInitialLayer(screen);
    LayerSnapshot camera;
    camera.layerId = QStringLiteral("camera");
    camera.layerType = LayerType_Camera;
    camera.geometry = QRectF(0.7, 0.7, 0.2, 0.2);
    camera.cornerRadius = 0.4;
    project.addInitialLayer(camera);
    // Event times rise from 500 to 4000 ms, within the duration of 61000, and the camera is
    // modified at 900 before it is removed at 1200.
    project.recordLayerAdded(500, screen);
    project.recordLayerModified(900, QStringLiteral("camera"), QStringLiteral("geometry"), QRectF(0, 0, 1, 1),
                                QRectF(0.1, 0.1, 0.2, 0.2), camera);
    project.recordLayerRemoved(1200, QStringLiteral("camera"));
    project.recordZoomEventStart(2000, 2.0);
    project.recordZoomEventEnd(4000);
    project.setLayerVideoPath(QStringLiteral("screen"), QStringLiteral("assets/full/screen.mp4"));
    project.setMouseTrackPath(0, QStringLiteral("assets/full/mouse"));
    project.setAudioPath(QStringLiteral("assets/full/audio.m4a"));
    project.setThumbnailPath(QStringLiteral("assets/full/thumbnail.jpg"));
    VideoClip slice(QStringLiteral("slice"));
    slice.setStartMs(0);
    slice.setEndMs(30000);
    slice.setSpeed(1.5);
    project.videoClipListModel()->addClip(slice);
    CameraClip clip(QStringLiteral("clip"));
    clip.setCanvasSize(QSize(1920, 1080));
    clip.setEndMs(5000);
    clip.setSize(30);
    clip.setRoundCorner(20);
    project.cameraClipListModel()->addClip(clip);
    // Saving comes last because the seed is the file's bytes, not the object: anything set after
    // this would be missing from it. A save that leaves no file shows up as an empty seed, which
    // the test refuses before fuzzing.
    project.save();
    return readFile(project.metadataFilePath());
}

void expectWithinRange(const RecordMetadata& project)
{
    // Sizes may be one larger than coordinates because QRect keeps its corners inclusive: a left
    // edge at 0 and a right edge at kMaxCoordinate give a width of kMaxCoordinate + 1. The casts
    // keep std::abs from overflowing on the lowest int.
    const auto inRange = [](const QRect& r) {
        return std::abs(qint64(r.x())) <= JsonRead::kMaxCoordinate && std::abs(qint64(r.y())) <= JsonRead::kMaxCoordinate
               && std::abs(qint64(r.width())) <= JsonRead::kMaxCoordinate + 1
               && std::abs(qint64(r.height())) <= JsonRead::kMaxCoordinate + 1;
    };
    for (const LayerSnapshot& layer : project.initialLayers()) {
        EXPECT_TRUE(inRange(layer.sourceRegion) && inRange(layer.orginSourceRegion));
        // The geometry is floating point, so this also catches NaN, for which the comparison is
        // false.
        EXPECT_LE(std::abs(layer.geometry.height()), JsonRead::kMaxCoordinate);
    }
    for (const LayerEvent& event : project.events())
        EXPECT_TRUE(event.timestamp >= 0 && event.timestamp <= JsonRead::kMaxTimeMs);
    EXPECT_TRUE(project.duration() >= 0 && project.duration() <= JsonRead::kMaxTimeMs);
}
} // namespace

TEST(ProjectFileFuzz, MutatedProjectsReadSafely)
{
    FileFuzzer fuzzer(QStringLiteral("project"), FileFuzzer::Kind::Json);
    const QString folder = fuzzer.scratchPath(QStringLiteral("project"));
    const QString outside = fuzzer.scratchPath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    // Gives the folder something to lose, so that the comparison at the end covers more than new
    // files.
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/keep.txt"), "keep"));
    // The seed project gets a folder of its own; its files would otherwise break the final check
    // that the fuzzed folder holds nothing but p.korvanta.
    QList<QByteArray> valid{fullProject(fuzzer.scratchPath(QStringLiteral("seed")))};
    for (const char* name : {"new-project.korvanta", "overflowing-source-region.korvanta",
                             "overflowing-camera-clip.korvanta", "overflowing-camera-layer.korvanta"})
        valid.append(readFile(TestEnvironment::sourcePath(QStringLiteral("tests/core/project/fixtures/") + QLatin1String(name))));
    // A fixture that could not be read would otherwise join the seeds as an empty array and
    // quietly weaken the run.
    for (const QByteArray& file : valid)
        ASSERT_FALSE(file.isEmpty());
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/p.korvanta");
    // Taken once keep.txt is in place and before the first input is loaded, so any difference
    // found later comes from the run.
    const FolderSnapshot before(outside);

    int loaded = 0;
    const int count = fuzzer.run(valid, FileFuzzer::inputCount(3000), [&](const QByteArray& input) {
        ASSERT_TRUE(writeFile(path, input));
        RecordMetadata project;
        // A refused input is a correct outcome and ends here; the checks below are for projects
        // that loaded.
        if (!project.load(path))
            return;
        ++loaded;
        expectWithinRange(project);
        // The return values are dropped on purpose: these calls are here to run the size and
        // corner calculations on mutated values under the sanitizers.
        project.getCameraLayerSize();
        project.getCameraLayerRoundCorner();
        for (const CameraClip& clip : project.cameraClipListModel()->clips()) {
            clip.size();
            clip.roundCorner();
        }
        // Compared with what the reader kept, not with the input's bytes, since loading may drop
        // or limit values. It is taken before the save, which overwrites the input at the same
        // path.
        const QJsonObject read = project.toJson();
        ASSERT_TRUE(project.save());
        // A fresh object, so the values compared can come from nowhere but the saved file.
        RecordMetadata again;
        ASSERT_TRUE(again.load(path));
        EXPECT_EQ(again.toJson(), read) << "a save of the input reads back differently";
    });
    EXPECT_EQ(count, FileFuzzer::inputCount(3000));
    // More than a tenth of the inputs must load, or the range and save checks would hardly have
    // run.
    EXPECT_GT(loaded, count / 10);
    // Compared once after all inputs, so a failure here tells that something was written outside
    // but not which input did it.
    EXPECT_EQ(FolderSnapshot(outside).differencesFrom(before), QStringList());
    // Hidden entries are listed too, so a dot file left behind by one of the many saves fails the
    // test as well.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("p.korvanta")});
    std::printf("project reader: %d inputs, %d loaded\n", count, loaded);
}
