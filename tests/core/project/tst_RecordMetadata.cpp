/*
 * Drives a RecordMetadata through its life cycle: initialize() or load() ties the object to a
 * file, setters, record calls and list models fill it, and save() writes it out. Checks then run
 * in two ways, by reading the file back as raw bytes or JSON and by loading it into a second
 * object. Tests that touch the disk work in their own QTemporaryDir, so they share no files, while
 * the layer and zoom event tests stay in memory. Failure cases look at the return value, the
 * captured warnings, the signal counts and the state left behind, because a refused load or save
 * must alter neither the object nor the file.
 */
#include "AsUnprivilegedUser.h"
#include "project/CameraClipListModel.h"
#include "CapturedMessages.h"
#include "project/LayerType.h"
#include "project/RecordMetadata.h"
#include "TestEnvironment.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {
using TestEnvironment::readFile;
using TestEnvironment::writeFile;


// Gives paths relative to the folder and includes hidden files and the folders themselves, so one
// comparison shows every stray entry. QDirIterator promises no order, hence the sort.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Text that does not parse, or whose root is not an object, gives an empty object; lookups in it
// then yield undefined values and the caller's comparison fails.
QJsonObject savedJson(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}
} // namespace

// Pins the file format down to whitespace and number formatting. A change to a default or to the
// writer shows up here and needs the fixture updated along with it.
TEST(RecordMetadata, NewProjectIsSavedByteExact)
{
    QTemporaryDir root;
    RecordMetadata project;
    QSignalSpy saved(&project, &RecordMetadata::saved);
    ASSERT_TRUE(project.initialize(QStringLiteral("s"), root.path()));
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("assets/s"))).isDir());
    EXPECT_EQ(project.assetsDir(), root.filePath(QStringLiteral("assets/s")));
    EXPECT_EQ(project.metadataFilePath(), root.filePath(QStringLiteral("s.korvanta")));
    ASSERT_TRUE(project.save());
    EXPECT_EQ(saved.count(), 1);
    const QByteArray want =
        readFile(TestEnvironment::sourcePath(QStringLiteral("tests/core/project/fixtures/new-project.korvanta")));
    // Stops on an empty fixture, since comparing with nothing would say nothing about the format.
    ASSERT_FALSE(want.isEmpty());
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("s.korvanta"))).toStdString(), want.toStdString());
}

// A new object and a file lacking nearly every key fall back to two separate sets of defaults. For
// example, cursorScale is 1.0 in a new project but 3.0 when the key is absent, and layerShadow is
// 0.5 against 0.2. Merging the two sets would change how sparse files look once loaded.
TEST(RecordMetadata, ReadDefaultsDifferFromNewProject)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("min.korvanta"));
    writeFile(path, R"({"version": "1.0", "sessionId": "min"})");
    const RecordMetadata made;
    RecordMetadata read;
    QSignalSpy loaded(&read, &RecordMetadata::loaded);
    ASSERT_TRUE(read.load(path));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(read.rootDir(), QFileInfo(path).absolutePath());

    // QVariant lets one table hold sizes, numbers, texts and flags. The wanted values are given in
    // the getter's own type where it matters, such as 1.0f for a float and qint64(0) for the
    // duration.
    struct Row {
        const char* member;
        QVariant made;
        QVariant read;
        QVariant wantMade;
        QVariant wantRead;
    };
    const Row rows[] = {
        {"canvasSize", made.canvasSize(), read.canvasSize(), QSize(-1, -1), QSize(0, 0)},
        {"frameRate", made.frameRate(), read.frameRate(), 30, 30},
        {"canvasPadding", made.canvasPadding(), read.canvasPadding(), 0, 0},
        {"canvasRatio", made.canvasRatio(), read.canvasRatio(), 1, 1},
        {"cursorStyleId", made.cursorStyleId(), read.cursorStyleId(), "000", "0"},
        {"cursorScale", made.cursorScale(), read.cursorScale(), 1.0f, 3.0f},
        {"layerShadow", made.layerShadow(), read.layerShadow(), 0.5f, 0.2f},
        {"renderMouse", made.renderMouse(), read.renderMouse(), true, true},
        {"screenAnimationStyle", made.screenAnimationStyle(), read.screenAnimationStyle(), 0, 0},
        {"cursorAnimationStyle", made.cursorAnimationStyle(), read.cursorAnimationStyle(), 1, 1},
        {"clickEffectType", made.clickEffectType(), read.clickEffectType(), 0, 0},
        {"duration", made.duration(), read.duration(), qint64(0), qint64(0)},
        {"startTime", made.startTime().isValid(), read.startTime().isValid(), false, false},
        {"background.type", made.background().type, read.background().type, 2, 2},
        {"background.colorType", made.background().colorType, read.background().colorType, 1, 1},
        {"subtitle.enabled", made.subtitle().enabled, read.subtitle().enabled, true, true},
        {"subtitle.style.bold", made.subtitle().style.bold, read.subtitle().style.bold, true, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.made, row.wantMade) << row.member << " (new project)";
        EXPECT_EQ(row.read, row.wantRead) << row.member << " (read)";
    }
}

// Values out of range or of the wrong type are repaired one by one; they do not make fromJson()
// fail. Numbers with a range are pulled to its nearest end, while an unusable frame rate falls
// back to 30.
TEST(RecordMetadata, ClampsRoundingAndBrokenValues)
{
    struct Case {
        const char* extra;
        std::function<QVariant(const RecordMetadata&)> get;
        QVariant want;
    };
    // Padding is held within 0 to 35, cursor scale within 1 to 8 and shadow within 0 to 1. A frame
    // rate of 59.94 becomes 30, neither truncated to 59 nor rounded to 60. A duration given as
    // text is still read as a number. In mouseTrackPaths the key "x" is no number and ends up
    // under 0, so the keys are 0 and 1.
    const Case cases[] = {
        {R"("canvasPadding": 50)", [](const RecordMetadata& m) { return QVariant(m.canvasPadding()); }, 35},
        {R"("canvasPadding": -3)", [](const RecordMetadata& m) { return QVariant(m.canvasPadding()); }, 0},
        {R"("cursorScale": 0.5)", [](const RecordMetadata& m) { return QVariant(m.cursorScale()); }, 1.0f},
        {R"("cursorScale": 12)", [](const RecordMetadata& m) { return QVariant(m.cursorScale()); }, 8.0f},
        {R"("layerShadow": 1.5)", [](const RecordMetadata& m) { return QVariant(m.layerShadow()); }, 1.0f},
        {R"("layerShadow": -0.2)", [](const RecordMetadata& m) { return QVariant(m.layerShadow()); }, 0.0f},
        {R"("frameRate": 0)", [](const RecordMetadata& m) { return QVariant(m.frameRate()); }, 30},
        {R"("frameRate": -5)", [](const RecordMetadata& m) { return QVariant(m.frameRate()); }, 30},
        {R"("frameRate": 59.94)", [](const RecordMetadata& m) { return QVariant(m.frameRate()); }, 30},
        {R"("duration": "1500")", [](const RecordMetadata& m) { return QVariant(m.duration()); }, qint64(1500)},
        {R"("version": 2)", [](const RecordMetadata& m) { return QVariant(m.sessionId()); }, "p"},
        {R"("sessionId": 7)", [](const RecordMetadata& m) { return QVariant(m.sessionId()); }, ""},
        {R"("mouseTrackPaths": {"1": "/a", "x": "/b"})",
         [](const RecordMetadata& m) { return QVariant::fromValue(m.mouseTrackPaths().keys()); },
         QVariant::fromValue(QList<int>{0, 1})},
        {R"("startTime": "2025-03-01T14:05:09")",
         [](const RecordMetadata& m) { return QVariant(m.startTime().toString(Qt::ISODate)); },
         "2025-03-01T14:05:09"},
    };
    for (const Case& c : cases) {
        RecordMetadata project;
        // The extra member goes last, giving for instance {"version": "1.0", "sessionId": "p",
        // "canvasPadding": 50}. In the "version" and "sessionId" cases the name then occurs twice
        // and the later one counts: sessionId 7 replaces "p" and, not being text, reads as empty.
        const QByteArray text = QByteArray(R"({"version": "1.0", "sessionId": "p", )") + c.extra + "}";
        ASSERT_TRUE(project.fromJson(QJsonDocument::fromJson(text).object())) << c.extra;
        EXPECT_EQ(c.get(project), c.want) << c.extra;
    }

    // The setters apply the same limits as reading does, so 100 becomes 35 and a scale of 0
    // becomes 1.0.
    RecordMetadata project;
    project.setCanvasPadding(100);
    EXPECT_EQ(project.canvasPadding(), 35);
    project.setCursorScale(0);
    EXPECT_EQ(project.cursorScale(), 1.0f);
    // The float 0.2f is widened to a double for JSON, which makes its exact value visible as
    // 0.20000000298023224. Narrowing it again on reading gives back the very same float, so the
    // exact comparison below holds.
    project.modifyLayerShadow(0.2f);
    const QByteArray text = QJsonDocument(project.toJson()).toJson();
    EXPECT_TRUE(text.contains("\"layerShadow\": 0.20000000298023224")) << text.toStdString();
    RecordMetadata back;
    ASSERT_TRUE(back.fromJson(project.toJson()));
    EXPECT_EQ(back.layerShadow(), 0.2f);
}

// A load must be checked in full before any member is touched. The object keeps the project it
// had, including the folder and file it would save to.
TEST(RecordMetadata, RefusedFilesChangeNothing)
{
    QTemporaryDir root;
    const QString good = root.filePath(QStringLiteral("good.korvanta"));
    writeFile(good, R"({"version": "1.0", "sessionId": "good", "frameRate": 60})");
    RecordMetadata project;
    ASSERT_TRUE(project.load(good));
    // Created after the good load, so its count covers the refused ones alone.
    QSignalSpy loaded(&project, &RecordMetadata::loaded);
    CapturedMessages log;

    // Text that parses but has no session id, or whose root is an array, gets the format warning;
    // text that breaks off gets the parser's.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"version": "1.0", "frameRate": 24})", "无效的元数据格式"},
        {R"([{"version": "1.0", "sessionId": "a"}])", "无效的元数据格式"},
        {R"({})", "无效的元数据格式"},
        {R"({"version": )", "JSON 解析错误:"},
    };
    // The bad file lies in another folder, so a failed load that had already taken over the path
    // would show in rootDir() below.
    QDir().mkpath(root.filePath(QStringLiteral("other")));
    for (const auto& [text, warning] : bad) {
        const QString path = root.filePath(QStringLiteral("other/bad.korvanta"));
        writeFile(path, text);
        log.clear();
        EXPECT_FALSE(project.load(path)) << text;
        EXPECT_EQ(log.count(QtWarningMsg, QString::fromUtf8(warning)), 1) << text;
    }
    log.clear();
    EXPECT_FALSE(project.load(root.filePath(QStringLiteral("missing.korvanta"))));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("无法打开元数据文件:")), 1);
    EXPECT_EQ(loaded.count(), 0);
    // 60 comes from the good file. Neither the 24 of the first bad file nor the default of 30 may
    // have replaced it.
    EXPECT_EQ(project.frameRate(), 60);
    EXPECT_EQ(project.rootDir(), QFileInfo(good).absolutePath());
    EXPECT_EQ(project.metadataFilePath(), QFileInfo(good).absoluteFilePath());
}

// The ids are added out of alphabetical order, so a list sorted anywhere on the way through the
// file would be noticed.
TEST(RecordMetadata, SaveAndLoadKeepEveryListInOrder)
{
    QTemporaryDir root;
    RecordMetadata project;
    ASSERT_TRUE(project.initialize(QStringLiteral("order"), root.path()));
    project.setCanvasSize(QSize(1920, 1080));
    project.setStartTime(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9)));
    project.setProjectName(QStringLiteral("Demo"));
    project.setAudioPath(root.filePath(QStringLiteral("assets/order/system.m4a")));
    project.setLayerVideoPath(QStringLiteral("b"), QStringLiteral("/v/b.mp4"));
    project.setLayerVideoPath(QStringLiteral("a"), QStringLiteral("/v/a.mp4"));
    project.setMouseTrackPath(1, QStringLiteral("/t/1.mtrack"));
    for (const char* id : {"l3", "l1", "l2"}) {
        LayerSnapshot layer;
        layer.layerId = QString::fromLatin1(id);
        layer.layerType = LayerType_Camera;
        project.addInitialLayer(layer);
        project.recordLayerAdded(7, layer);
    }
    // Removal is recorded as an event; the initial layers keep their entries, and l3 is still the
    // first of them after loading.
    project.recordLayerRemoved(9, QStringLiteral("l1"));
    for (const char* id : {"v3", "v1", "v2"}) {
        VideoClip clip(QString::fromLatin1(id));
        clip.setEndMs(100);
        project.videoClipListModel()->addClip(clip);
    }
    for (const char* id : {"z2", "z1"}) {
        ZoomEvent event(QString::fromLatin1(id));
        // Both zoom events cover 0 to 5, so their order can come from insertion alone and not from
        // their times.
        event.setStartMs(0);
        event.setEndMs(5);
        project.zoomEventListModel()->addZoomEvent(event);
    }
    // The maps name just the element id. The canvas size of 1920x1080 expected of the clip after
    // loading is the one set on the project above.
    project.cameraClipListModel()->insert(0, {{QStringLiteral("elementId"), QStringLiteral("c2")}});
    project.cameraClipListModel()->insert(1, {{QStringLiteral("elementId"), QStringLiteral("c1")}});
    ASSERT_TRUE(project.save());

    RecordMetadata back;
    ASSERT_TRUE(back.load(project.metadataFilePath()));
    // Equal JSON covers every saved member at once, but would also hold if both sides sorted their
    // lists alike. The checks of the first entries that follow rule that out.
    EXPECT_EQ(back.toJson(), project.toJson());
    EXPECT_EQ(back.initialLayers().at(0).layerId, QStringLiteral("l3"));
    EXPECT_EQ(back.videoClipListModel()->clips().at(0).id(), QStringLiteral("v3"));
    EXPECT_EQ(back.zoomEvents().at(0).id(), QStringLiteral("z2"));
    EXPECT_EQ(back.cameraClipListModel()->clips().at(0).canvasSize(), QSize(1920, 1080));
    EXPECT_EQ(savedJson(project.metadataFilePath()).value(QStringLiteral("startTime")),
              QStringLiteral("2025-03-01T14:05:09"));

    // A file without "cameraClips" leaves the clips as they were; slices are always replaced.
    QJsonObject json = project.toJson();
    json.remove(QStringLiteral("cameraClips"));
    // An empty array is a value of its own: the three video clips loaded before go away, while the
    // two camera clips stay because their key is absent.
    json.insert(QStringLiteral("slices"), QJsonArray());
    ASSERT_TRUE(back.fromJson(json));
    EXPECT_EQ(back.cameraClipListModel()->count(), 2);
    EXPECT_EQ(back.videoClipListModel()->count(), 0);
}

// A recording whose picture shows the cursor says so in its file, and only then.
TEST(RecordMetadata, TheCursorInThePictureIsKeptAndOlderFilesHaveNone)
{
    QTemporaryDir root;
    for (const bool inPicture : {true, false}) {
        RecordMetadata project;
        ASSERT_TRUE(project.initialize(inPicture ? QStringLiteral("marked") : QStringLiteral("plain"), root.path()));
        project.setCursorInPicture(inPicture);
        ASSERT_TRUE(project.save());
        const QJsonObject json = savedJson(project.metadataFilePath());
        // Asks for the key itself, since toBool() gives false for an absent key as well as for a
        // stored false.
        EXPECT_EQ(json.contains(QStringLiteral("cursorInPicture")), inPicture);
        EXPECT_EQ(json.value(QStringLiteral("cursorInPicture")).toBool(), inPicture);
        RecordMetadata back;
        // Starts from the opposite value, so load() has to set the flag both ways. In the unmarked
        // file the key is absent, and that absence must turn true back into false.
        back.setCursorInPicture(!inPicture);
        ASSERT_TRUE(back.load(project.metadataFilePath()));
        EXPECT_EQ(back.cursorInPicture(), inPicture);
    }
    const QString old = root.filePath(QStringLiteral("old.korvanta"));
    // renderMouse and cursorInPicture are independent: the one being true in an older file says
    // nothing about the other.
    writeFile(old, R"({"version": "1.0", "sessionId": "old", "renderMouse": true})");
    RecordMetadata read;
    ASSERT_TRUE(read.load(old));
    EXPECT_FALSE(read.cursorInPicture());
    EXPECT_TRUE(read.renderMouse());
}

// Recorded events form a history, whereas the initial layers are a list keyed by id. Each record
// call appends one event and emits eventRecorded once.
TEST(RecordMetadata, LayerEventsAndInitialLayers)
{
    RecordMetadata project;
    QSignalSpy recorded(&project, &RecordMetadata::eventRecorded);
    LayerSnapshot layer;
    layer.layerId = QStringLiteral("L");
    project.recordLayerAdded(10, layer);
    project.recordLayerModified(20, QStringLiteral("L"), QStringLiteral("opacity"), 0.5, 1.0, layer);
    project.recordLayerRemoved(30, QStringLiteral("L"));
    ASSERT_EQ(recorded.count(), 3);
    const QList<LayerEvent> events = project.events();
    EXPECT_EQ(events.at(0).layerId, QStringLiteral("L"));
    EXPECT_EQ(events.at(1).operationType, LayerEvent::Modified);
    EXPECT_EQ(events.at(1).newValue.toDouble(), 1.0);
    EXPECT_EQ(events.at(2).operationType, LayerEvent::Removed);
    // A removal has no layer state to give, so its snapshot is a default one with an empty id. The
    // layer is named by the event's own layerId.
    EXPECT_EQ(events.at(2).snapshot.layerId, QString());

    LayerSnapshot other;
    other.layerId = QStringLiteral("M");
    // Setting a layer under a known id replaces the entry, and an empty id adds nothing. Of the
    // three calls one entry named "renamed" remains.
    project.setInitialLayer(QStringLiteral("M"), other);
    project.setInitialLayer(QString(), other);
    other.layerName = QStringLiteral("renamed");
    project.setInitialLayer(QStringLiteral("M"), other);
    ASSERT_EQ(project.initialLayers().size(), 1);
    EXPECT_EQ(project.initialLayers().at(0).layerName, QStringLiteral("renamed"));

    // Both setters write into the initial layer present here, not into a member of their own. 0.25
    // is exact in binary, so float and double compare equal.
    project.setCropRegion(QRect(1, 2, 3, 4));
    project.setSceenCornerRadius(0.25f);
    EXPECT_EQ(project.initialLayers().at(0).sourceRegion, QRect(1, 2, 3, 4));
    EXPECT_EQ(project.initialLayers().at(0).cornerRadius, 0.25);
}

// At most one zoom event is open at a time, marked by an end of -1. A start is dropped while one
// is open or when its time lies within a recorded span; an end without an open event does nothing.
TEST(RecordMetadata, ZoomEventsWhileRecording)
{
    RecordMetadata project;
    // Fetches the events anew on each call, so every check sees the state at that moment.
    const auto times = [&project] {
        QList<std::pair<qint64, qint64>> spans;
        for (const ZoomEvent& e : project.zoomEvents())
            spans.append({e.startMs(), e.endMs()});
        return spans;
    };
    using Spans = QList<std::pair<qint64, qint64>>;
    project.recordZoomEventEnd(50); // nothing open: nothing happens
    EXPECT_TRUE(times().isEmpty());
    project.recordZoomEventStart(1000, 2.0);
    EXPECT_EQ(times(), (Spans{{1000, -1}}));
    EXPECT_EQ(project.zoomEvents().at(0).zooms(), 2.0);
    project.recordZoomEventStart(1500, 2.0); // one is open
    EXPECT_EQ(times(), (Spans{{1000, -1}}));
    project.recordZoomEventEnd(4000);
    EXPECT_EQ(times(), (Spans{{1000, 4000}}));
    project.recordZoomEventStart(4000, 2.0); // covered, both ends included
    project.recordZoomEventStart(1000, 2.0);
    EXPECT_EQ(times(), (Spans{{1000, 4000}}));
    // One millisecond past the inclusive end at 4000 is free again, so this start opens a second
    // event.
    project.recordZoomEventStart(4001, 2.0);
    EXPECT_EQ(times(), (Spans{{1000, 4000}, {4001, -1}}));
    project.recordZoomEventEnd(6000);
    project.recordZoomEventEnd(7000); // none open any more
    EXPECT_EQ(times(), (Spans{{1000, 4000}, {4001, 6000}}));
}

// The path of the loaded file decides where save() writes, and the session id has no say in it.
TEST(RecordMetadata, SaveWritesTheLoadedFileAndIgnoresHostileIds)
{
    QTemporaryDir root;
    // The project sits one level below the temporary root, so a file written through "../x" would
    // still appear in the listing of the root.
    const QString folder = root.filePath(QStringLiteral("project"));

    // A file named a.korvanta whose session id is b is saved back into a.korvanta.
    const QString a = folder + QStringLiteral("/a.korvanta");
    writeFile(a, R"({"version": "1.0", "sessionId": "b"})");
    RecordMetadata renamed;
    ASSERT_TRUE(renamed.load(a));
    renamed.setProjectName(QStringLiteral("kept"));
    ASSERT_TRUE(renamed.save());
    EXPECT_EQ(savedJson(a).value(QStringLiteral("projectName")), QStringLiteral("kept"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/b.korvanta")));

    // Ids that could point elsewhere load, but never become part of a path.
    for (const char* id : {"../x", "..", "/tmp/x", "a/b", "."}) {
        const QString hostile = folder + QStringLiteral("/h.korvanta");
        writeFile(hostile, QJsonDocument(QJsonObject{{"version", "1.0"}, {"sessionId", id}}).toJson());
        RecordMetadata project;
        ASSERT_TRUE(project.load(hostile)) << id;
        // The id is kept as it was read, but the assets folder takes its name from the file, here
        // h.
        EXPECT_EQ(project.sessionId(), QString::fromUtf8(id));
        EXPECT_EQ(project.assetsDir(), QDir(folder).filePath(QStringLiteral("assets/h"))) << id;
        ASSERT_TRUE(project.save()) << id;
        // The listing counts the project folder itself as an entry. It also shows that neither
        // load() nor save() creates an assets folder.
        EXPECT_EQ(filesBelow(root.path()),
                  QStringList({"project", "project/a.korvanta", "project/h.korvanta"}))
            << id;

        // A new project has no file name to fall back on, so initialize() refuses such an id
        // outright. The object then has no place to save to, and save() fails too without leaving
        // anything behind.
        RecordMetadata started;
        EXPECT_FALSE(started.initialize(QString::fromUtf8(id), folder)) << id;
        EXPECT_FALSE(started.save()) << id;
        EXPECT_EQ(filesBelow(root.path()).size(), 3) << id;
    }
}

// A save that fails at any stage must leave the earlier file byte for byte as it was, with no
// partial file beside it and no saved signal.
TEST(RecordMetadata, FailedWritesKeepTheOldFile)
{
    QTemporaryDir root;
    // QTemporaryDir gives access to the owner alone. Others need read and search rights here, or
    // the unprivileged user could not even reach the folder.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           | QFile::ReadOther | QFile::ExeOther);
    RecordMetadata project;
    ASSERT_TRUE(project.initialize(QStringLiteral("keep"), root.path()));
    ASSERT_TRUE(project.save());
    const QByteArray before = readFile(project.metadataFilePath());
    project.setProjectName(QStringLiteral("changed"));
    QSignalSpy saved(&project, &RecordMetadata::saved);

    // A folder that cannot be written.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    {
        // Permission bits do not hold root back, so the save has to run as another user within
        // this scope.
        AsUnprivilegedUser user;
        EXPECT_FALSE(project.save());
    }
    // Makes the folder writable again, so the next failure can come from the size limit alone.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(project.metadataFilePath()), before);

    // A disk that fills up while writing: the size limit stands in for it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    // Only the soft limit is lowered: a process may raise it again up to the hard limit, but needs
    // privileges to raise the hard one.
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
    // The result is kept and checked after the limit is lifted, since the limit holds for the
    // whole process and could cut off files written by the test run itself.
    const bool written = project.save();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(project.metadataFilePath()), before);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{"keep.korvanta"});

    // The same object saves normally once the obstacle is gone, and this is the first save the spy
    // counts.
    ASSERT_TRUE(project.save());
    EXPECT_EQ(saved.count(), 1);
}

// A regular file stands where the project folder should be. No folder can be made below it, not
// even by root, so this needs no change of user.
TEST(RecordMetadata, InitializeReportsAnAssetsFolderItCannotMake)
{
    QTemporaryDir root;
    writeFile(root.filePath(QStringLiteral("file")), "x");
    RecordMetadata project;
    CapturedMessages log;
    EXPECT_FALSE(project.initialize(QStringLiteral("s"), root.filePath(QStringLiteral("file"))));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("无法创建资源目录:")), 1);
}
