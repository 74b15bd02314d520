/*
 * Loads project files whose numbers or paths are out of bounds and checks what RecordMetadata
 * keeps of them. The number tests count one warning text while a CapturedMessages is alive, so
 * each load that matters gets a capture of its own. The path test compares folder snapshots from
 * before and after loading, listing and saving. All files are written to temporary folders, so the
 * fixtures in the source tree stay as they are.
 */
#include "CapturedMessages.h"
#include "FolderSnapshot.h"
#include "TestEnvironment.h"
#include "project/CameraClipListModel.h"
#include "project/HistoryListModel.h"
#include "project/RecordMetadata.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {
using TestEnvironment::readFile;
using TestEnvironment::writeFile;


// Has to equal the reader's own text. With another text the expected count of 1 would fail, while
// the counts of 0 would pass without proving anything.
const QString kReplacedWarning = QStringLiteral("文件中的数值无效或超出范围，已改用默认值");
} // namespace

// Numbers that overflowed the project reader once: each reads as its field's default, the
// file gets one warning, and a save of it reads back the same.
TEST(DamagedProjectFiles, OverflowingNumbersReadAsTheirDefaults)
{
    struct Case {
        const char* fixture;
        // Runs twice for each fixture, on the damaged file as loaded and on the file saved from
        // it, so it may only expect what survives a save.
        std::function<void(const RecordMetadata&)> check;
    };
    const Case cases[] = {
        {"overflowing-source-region.korvanta",
         [](const RecordMetadata& project) {
             // value(0) gives a default layer when the list is empty, so a lost layer shows up as
             // failed comparisons and not as an access out of range.
             const LayerSnapshot screen = project.initialLayers().value(0);
             EXPECT_EQ(screen.orginSourceRegion, QRect(0, 0, 1000, 1080));
             EXPECT_EQ(screen.sourceRegion, QRect(0, 0, 1920, 1080));
             EXPECT_EQ(project.events().value(0).snapshot.sourceRegion, QRect(0, 0, 0, 0));
             EXPECT_EQ(project.events().value(0).timestamp, 1000);
         }},
        {"overflowing-camera-clip.korvanta",
         [](const RecordMetadata& project) {
             const QList<CameraClip>& clips = project.cameraClipListModel()->clips();
             // Returns from this lambda only; the loop below still goes on to save and reload.
             ASSERT_EQ(clips.size(), 2);
             EXPECT_EQ(clips.at(0).geometry(), QRectF(0.5, 0.5, 0.2, 0));
             // The size goes with the height here: clip 1 has height 0.2 and size 20, while clip 0
             // has width 0.2, height 0 and size 0.
             EXPECT_EQ(clips.at(0).size(), 0);
             EXPECT_EQ(clips.at(0).roundCorner(), 0);
             EXPECT_EQ(clips.at(1).geometry(), QRectF(0.5, 0.5, 0, 0.2));
             EXPECT_EQ(clips.at(1).size(), 20);
             EXPECT_EQ(clips.at(1).roundCorner(), 0);
         }},
        {"overflowing-camera-layer.korvanta",
         [](const RecordMetadata& project) {
             EXPECT_EQ(project.cameraLayer().geometry, QRectF(0.7, 0.7, 0, 0.3));
             // Unlike for the clips, a height of 0.3 does not give a size here: with the width at
             // 0 the size is 0.
             EXPECT_EQ(project.getCameraLayerSize(), 0);
             EXPECT_EQ(project.getCameraLayerRoundCorner(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(c.fixture));
        // Works on a copy, because save() below writes back to the path that was loaded.
        writeFile(path, readFile(TestEnvironment::sourcePath(QStringLiteral("tests/core/project/fixtures/")
                                                             + QString::fromLatin1(c.fixture))));
        RecordMetadata project;
        {
            CapturedMessages messages;
            ASSERT_TRUE(project.load(path));
            EXPECT_EQ(messages.count(QtWarningMsg, kReplacedWarning), 1);
        }
        c.check(project);
        ASSERT_TRUE(project.save());
        RecordMetadata again;
        {
            CapturedMessages messages;
            ASSERT_TRUE(again.load(path));
            // The save has written the defaults in place of the bad numbers, so nothing is left to
            // replace.
            EXPECT_EQ(messages.count(QtWarningMsg, kReplacedWarning), 0);
        }
        c.check(again);
        // Covers the fields that check does not name.
        EXPECT_EQ(again.toJson(), project.toJson());
    }
}

// Valid values at the edges of the ranges read as they are.
TEST(DamagedProjectFiles, ValuesWithinTheRangesAreKept)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("edge.korvanta"));
    // Both signs of 16777216 are expected back unchanged, so the limits themselves belong to the
    // range, and so does a height of 0.
    const QJsonObject region{{"x", -16777216}, {"y", 16777216}, {"width", 16777216}, {"height", 0}};
    const QJsonObject layer{{"layerId", "l"}, {"sourceRegion", region}, {"rotation", -16777216.0}};
    // JSON numbers are doubles. 2^40 is far below 2^53, so the duration is stored exactly and can
    // be compared exactly.
    writeFile(path, QJsonDocument(QJsonObject{{"version", "1.0"}, {"sessionId", "edge"},
                                              {"duration", double(qint64(1) << 40)},
                                              {"initialLayers", QJsonArray{layer}}})
                        .toJson());
    RecordMetadata project;
    CapturedMessages messages;
    ASSERT_TRUE(project.load(path));
    EXPECT_EQ(messages.count(QtWarningMsg, kReplacedWarning), 0);
    EXPECT_EQ(project.initialLayers().value(0).sourceRegion, QRect(-16777216, 16777216, 16777216, 0));
    EXPECT_EQ(project.initialLayers().value(0).rotation, -16777216.0);
    EXPECT_EQ(project.duration(), qint64(1) << 40);
}

// A project that names places outside its folder loads, is listed and saves without
// creating, changing or deleting anything but its own file.
TEST(DamagedProjectFiles, HostileProjectTouchesNothingOutsideItsFolder)
{
    // Holds both the project folder and the folder outside it, so that one snapshot sees a change
    // in either.
    QTemporaryDir sandbox;
    const QString outside = sandbox.filePath(QStringLiteral("outside"));
    const QString folder = sandbox.filePath(QStringLiteral("project"));
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    writeFile(outside + QStringLiteral("/keep.korvanta"), R"({"version": "1.0", "sessionId": "keep"})");
    writeFile(outside + QStringLiteral("/assets/keep/video.mp4"), "mp4");
    QDir().mkpath(folder);
    // Whatever is written to or deleted from the project's "assets" now really happens in outside.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/assets")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), folder + QStringLiteral("/linked.mp4")));
    const QString path = folder + QStringLiteral("/hostile.korvanta");
    // Mixes the ways out of the folder: relative paths with "..", absolute paths, and a plain
    // name, "linked.mp4", that is a link to keep.txt.
    const QJsonObject hostile{
        {"version", "1.0"},
        {"sessionId", "../outside"},
        {"layerVideoPaths", QJsonObject{{"a", "../outside/keep.txt"}, {"b", outside + "/keep.txt"}, {"c", "linked.mp4"}}},
        {"mouseTrackPaths", QJsonObject{{"0", "../outside/track"}, {"1", outside + "/track"}}},
        {"audioPath", "../../outside/keep.txt"},
        {"microphonePath", outside + QStringLiteral("/keep.txt")},
        {"thumbnailPath", outside + QStringLiteral("/keep.korvanta")},
        {"subtitle", QJsonObject{{"srtPath", "../outside/keep.txt"}}},
    };
    writeFile(path, QJsonDocument(hostile).toJson());
    // Kept out of the sandbox, since the history file written there would count as a difference.
    const QString storage = QDir::temp().filePath(QStringLiteral("hostile-history"));

    const FolderSnapshot before(sandbox.path());
    {
        // Project and history are destroyed before the second snapshot, so anything they write
        // while going away is seen as well.
        RecordMetadata project;
        ASSERT_TRUE(project.load(path));
        // The folder is named after the file, "hostile", and not after the session id
        // "../outside".
        EXPECT_EQ(project.assetsDir(), folder + QStringLiteral("/assets/hostile"));
        EXPECT_EQ(project.metadataFilePath(), path);
        HistoryListModel history(storage, nullptr);
        ASSERT_TRUE(history.addHistory(path));
        EXPECT_EQ(history.count(), 1);
        ASSERT_TRUE(project.save());
    }
    // The exact list works both ways: nothing else changed, and the save did rewrite the project
    // file.
    EXPECT_EQ(FolderSnapshot(sandbox.path()).differencesFrom(before), QStringList{QStringLiteral("project/hostile.korvanta")});
    QDir(storage).removeRecursively();
}
