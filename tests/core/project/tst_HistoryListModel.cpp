/*
 * Runs HistoryListModel against real files: what it loads, when it saves, and which files a
 * removal deletes. A test lays out project files and perhaps a history.json, drives the model,
 * then compares its rows, its signals and the files on disk. Project files are the source of truth
 * for most row values, while history.json holds the list itself. Adding, renaming and removing
 * save at once, so many tests read the file back without calling save(). The later tests deal with
 * shared assets, symbolic links, two processes at work together and creation from QML.
 */
#include "CapturedMessages.h"
#include "project/HistoryItemInfo.h"
#include "project/HistoryListModel.h"
#include "project/ProjectPaths.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
using TestEnvironment::readFile;
using TestEnvironment::writeFile;


// A project file "<id>.korvanta" in folder with its assets folder holding one file.
QString makeProject(const QString& folder, const QString& id, QJsonObject extra = {})
{
    // Inserted after the caller's fields, so version and session id replace any given in extra.
    extra.insert(QStringLiteral("version"), QStringLiteral("1.0"));
    extra.insert(QStringLiteral("sessionId"), id);
    const QString path = QDir(folder).filePath(id + QStringLiteral(".korvanta"));
    writeFile(path, QJsonDocument(extra).toJson());
    // With an id that is not a plain name, "assets/<id>" could lead to another folder, so no file
    // is made for it.
    if (ProjectPaths::isPlainName(id))
        writeFile(QDir(folder).filePath(QStringLiteral("assets/%1/video.mp4").arg(id)), "mp4");
    return path;
}

// Reads the disk and not a model, so it shows what was really saved. Anything but a JSON array
// gives an empty list.
QStringList historyPaths(const QString& storage)
{
    QStringList paths;
    for (const QJsonValue& v : QJsonDocument::fromJson(readFile(storage + QStringLiteral("/history.json"))).array())
        paths.append(v.toObject().value(QStringLiteral("filePath")).toString());
    return paths;
}

QStringList modelPaths(const HistoryListModel& model)
{
    QStringList paths;
    for (int row = 0; row < model.count(); ++row)
        paths.append(model.get(row).value(QStringLiteral("filePath")).toString());
    return paths;
}

// Tells whether a file was replaced: a new file renamed over the old one has another inode. 0
// means that stat failed, so two missing files would compare equal.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Sets the time the model falls back on and sorts by. A failed ASSERT leaves only this helper, not
// the calling test.
void setMTime(const QString& path, qint64 secondsSinceEpoch)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch), QFileDevice::FileModificationTime));
}
} // namespace

// Gives each test a temporary folder of its own that goes away with the fixture. The projects
// folder is created, but storage is only a path, so a test can tell whether the model has written
// there.
class History : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        storage = m_dir.filePath(QStringLiteral("history"));
        projects = m_dir.filePath(QStringLiteral("projects"));
        QDir().mkpath(projects);
    }

    QString historyFile() const { return storage + QStringLiteral("/history.json"); }

    QTemporaryDir m_dir;
    QString storage;
    QString projects;
};

TEST_F(History, LoadSkipsBadElementsAndFillsFromTheProjectFile)
{
    const QString a = makeProject(projects, QStringLiteral("a.b"),
                                  {{"duration", 61000}, {"thumbnailPath", "/t/a.png"}});
    setMTime(a, 1700000000);
    const QString b = makeProject(projects, QStringLiteral("b"));
    setMTime(b, 1600000000);
    // Of the seven elements four are skipped: the number, the text, the object without a path and
    // the one whose path is a number. Three rows remain.
    writeFile(historyFile(), QJsonDocument(QJsonArray{
        1, "text", QJsonObject{{"projectName", "no path"}}, QJsonObject{{"filePath", 3}},
        QJsonObject{{"filePath", a}, {"duration", 5}, {"thumbnailPath", "/ignored"}},
        QJsonObject{{"filePath", b}, {"projectName", "Bee"}, {"createdTime", "1234"}, {"modifiedTime", 99}},
        QJsonObject{{"filePath", b}, {"projectName", "Twice"}, {"modifiedTime", 98}},
    }).toJson());

    HistoryListModel model(storage, nullptr);
    // Checks the model's signals and indexes during every later change and aborts on the first
    // breach, so it has to be attached before the model is changed.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.count(), 3); // the same path twice gives two rows
    const QVariantMap first = model.get(0);
    // Neither the entry nor the project file gives a name; the one that is filled in keeps its
    // dot.
    EXPECT_EQ(first.value("projectName"), QStringLiteral("a.b"));
    // No creation time is given either, so the file's modification time stands in: 1700000000 s
    // becomes 1700000000000 ms.
    EXPECT_EQ(first.value("createdTime").toLongLong(), 1700000000000);
    EXPECT_EQ(first.value("modifiedTime").toLongLong(), 1700000000000);
    // The project file wins over the entry: 61000 and not 5, which reads as 1 minute 1 second. The
    // thumbnail follows the same rule.
    EXPECT_EQ(first.value("duration").toLongLong(), 61000);
    EXPECT_EQ(first.value("durationString"), QStringLiteral("01:01"));
    EXPECT_EQ(first.value("thumbnailPath"), QStringLiteral("/t/a.png"));
    EXPECT_TRUE(first.value("fileExists").toBool());
    EXPECT_EQ(first.size(), 10);
    EXPECT_EQ(model.get(1).value("projectName"), QStringLiteral("Bee"));
    // A time written as a string is read as a number, and a time in the entry wins over the file's
    // own.
    EXPECT_EQ(model.get(1).value("createdTime").toLongLong(), 1234);
    EXPECT_TRUE(model.get(-1).isEmpty());
    EXPECT_TRUE(model.get(3).isEmpty());
    // The ten values of get() match the roles 257 to 266, so 256 and 267 lie just outside on
    // either side.
    EXPECT_FALSE(model.data(model.index(0, 0), 256).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), 267).isValid());

    QFile::remove(a);
    EXPECT_FALSE(model.get(0).value("fileExists").toBool()); // asked on every call
}

TEST_F(History, UnreadableFilesLeaveTheListAndEmptyArraysEmptyIt)
{
    const QString a = makeProject(projects, QStringLiteral("a"));
    writeFile(historyFile(), QJsonDocument(QJsonArray{QJsonObject{{"filePath", a}}}).toJson());
    HistoryListModel model(storage, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.count(), 1);
    QSignalSpy count(&model, &HistoryListModel::countChanged);
    // Created after the first load, so only the messages of the loads below are counted.
    CapturedMessages log;
    // Valid JSON but no array, which is reported differently from the text below that does not
    // parse at all.
    writeFile(historyFile(), R"({"filePath": "x"})");
    model.load();
    writeFile(historyFile(), "not json");
    model.load();
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[History] 存储文件格式错误，期望数组")), 1);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[History] 解析存储文件失败:")), 1);
    // Both failed loads kept the row, so no view was told of a change.
    EXPECT_EQ(count.count(), 0);
    // An empty array is a valid history and not a failure, so this time the row goes and the count
    // is signalled once.
    writeFile(historyFile(), "[]");
    model.load();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(count.count(), 1);
}

TEST_F(History, SaveRefreshesSortsAndWritesOnlyOnChange)
{
    const QString older = makeProject(projects, QStringLiteral("older"));
    const QString newer = makeProject(projects, QStringLiteral("newer"));
    setMTime(older, 1600000000);
    setMTime(newer, 1700000000);
    // The stored times contradict the files on purpose: "older" claims 1900000000000 and "newer"
    // claims 1. Only a save that asks the files again can put "newer" first.
    writeFile(historyFile(), QJsonDocument(QJsonArray{
        QJsonObject{{"filePath", older}, {"modifiedTime", qint64(1900000000000)}, {"createdTime", 5}},
        QJsonObject{{"filePath", newer}, {"modifiedTime", 1}, {"createdTime", 6}},
    }).toJson());
    HistoryListModel model(storage, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QPersistentModelIndex tracked = model.index(0, 0); // "older" before the save
    model.save();
    EXPECT_EQ(modelPaths(model), QStringList({newer, older}));
    // A persistent index must follow its row from 0 to 1. This fails if the sort moves the data
    // without telling the model's indexes.
    EXPECT_EQ(tracked.row(), 1);
    EXPECT_EQ(model.get(0).value("modifiedTime").toLongLong(), 1700000000000);
    const QJsonArray written = QJsonDocument::fromJson(readFile(historyFile())).array();
    ASSERT_EQ(written.size(), 2);
    // Duration and thumbnail are not stored, since they are read from the project file. keys() is
    // sorted, so the order of the list here is fixed.
    EXPECT_EQ(written.at(0).toObject().keys(),
              QStringList({"createdTime", "filePath", "modifiedTime", "projectName"}));
    EXPECT_EQ(written.at(0).toObject().value("filePath"), newer);
    // Compares raw text to pin the indentation as well. The 6 is the creation time of "newer",
    // kept although its modification time was refreshed.
    EXPECT_TRUE(readFile(historyFile()).startsWith("[\n    {\n        \"createdTime\": 6,"));

    const ino_t before = inodeOf(historyFile());
    model.save(); // nothing changed: the file is not replaced
    EXPECT_EQ(inodeOf(historyFile()), before);

    // A model that never had rows and finds no file writes none.
    {
        // Destroyed within the block, so a save on destruction would show in the check below.
        HistoryListModel empty(m_dir.filePath(QStringLiteral("elsewhere")), nullptr);
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("elsewhere"))));
}

TEST_F(History, AddReplacesRenamesAndRemoves)
{
    HistoryListModel model(storage, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy added(&model, &HistoryListModel::historyAdded);
    QSignalSpy removed(&model, &HistoryListModel::historyRemoved);
    QSignalSpy count(&model, &HistoryListModel::countChanged);

    // An empty path is refused before anything is written.
    EXPECT_FALSE(model.addHistory(QString()));
    EXPECT_FALSE(QFileInfo::exists(historyFile()));

    const QString a = makeProject(projects, QStringLiteral("a"),
                                  {{"projectName", "Alpha"}, {"startTime", "2025-03-01T14:05:09"}});
    // The arguments are only a fallback: the project file has its own name, so "Alpha" is kept and
    // "ignored" is not.
    ASSERT_TRUE(model.addHistory(a, QStringLiteral("ignored"), 5, QStringLiteral("/ignored")));
    EXPECT_EQ(model.get(0).value("projectName"), QStringLiteral("Alpha"));
    EXPECT_EQ(model.get(0).value("createdTimeString"), QStringLiteral("2025-03-01 14:05"));
    // No save() was called; adding writes the file itself.
    EXPECT_EQ(historyPaths(storage), QStringList{a});
    // Adding a listed path replaces its row: the count stays 1 and historyAdded comes a second
    // time, but historyRemoved does not.
    ASSERT_TRUE(model.addHistory(a));
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(removed.count(), 0);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.updateProjectName(a, QStringLiteral("Renamed")));
    ASSERT_EQ(changed.count(), 1);
    // The third argument of dataChanged lists the changed roles. A rename reports the name's role
    // alone, so views need not refresh the rest.
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{257});
    const QByteArray afterRename = readFile(historyFile());
    EXPECT_TRUE(afterRename.contains("Renamed"));
    EXPECT_FALSE(model.updateProjectName(projects + QStringLiteral("/none.korvanta"), QStringLiteral("x")));
    // An unknown path changes nothing, so the bytes on disk have to be the same.
    EXPECT_EQ(readFile(historyFile()), afterRename);

    // A project file that went away: out of the list, still in the file until the next save.
    QFile::remove(a);
    count.clear();
    // Adding a project that no longer exists fails, but it also drops the stale row and signals
    // the count.
    EXPECT_FALSE(model.addHistory(a));
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(historyPaths(storage), QStringList{a});

    const QString b = makeProject(projects, QStringLiteral("b"));
    ASSERT_TRUE(model.addHistory(b));
    // The save made for b writes the current rows, and with that a leaves the file too.
    EXPECT_EQ(historyPaths(storage), QStringList{b});
    const QByteArray before = readFile(historyFile());
    // -1 and count() are the nearest rows outside the list. Since a removal deletes project files,
    // a wrong row must not reach b.
    EXPECT_FALSE(model.removeHistory(-1));
    EXPECT_FALSE(model.removeHistory(model.count()));
    EXPECT_FALSE(model.removeHistoryByPath(QStringLiteral("/nowhere")));
    EXPECT_EQ(readFile(historyFile()), before);
    EXPECT_TRUE(QFileInfo::exists(b));
}

TEST_F(History, RefreshClearAndMovingTheFolder)
{
    const QString a = makeProject(projects, QStringLiteral("a"));
    const QString b = makeProject(projects, QStringLiteral("b"));
    const QString c = makeProject(projects, QStringLiteral("c"));
    // Newest first, so the rows are a, b, c in this order.
    setMTime(a, 1700000000);
    setMTime(b, 1600000000);
    setMTime(c, 1500000000);
    HistoryListModel model(storage, nullptr);
    for (const QString& p : {a, b, c})
        ASSERT_TRUE(model.addHistory(p));
    QFile::remove(a);
    QFile::remove(c);
    QSignalSpy removed(&model, &HistoryListModel::historyRemoved);
    // Started after the adds, so their saves are not among those counted below.
    CapturedMessages log;
    model.refresh();
    ASSERT_EQ(removed.count(), 2);
    // Going from the last row to the first keeps the rows still to be visited in place: removing c
    // at row 2 does not shift a at row 0.
    EXPECT_EQ(removed.at(0).at(0), c); // last row first
    EXPECT_EQ(removed.at(1).at(0), a);
    // As many saves as rows removed.
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("[History] 保存完成")), 2);
    EXPECT_EQ(historyPaths(storage), QStringList{b});

    // Another folder without a history file keeps the rows; the next save writes them there.
    const QString moved = m_dir.filePath(QStringLiteral("moved"));
    QSignalSpy pathChanged(&model, &HistoryListModel::storagePathChanged);
    model.setStoragePath(moved);
    // Setting the same folder again is no change and must not signal.
    model.setStoragePath(moved);
    EXPECT_EQ(pathChanged.count(), 1);
    EXPECT_EQ(model.count(), 1);
    model.save();
    EXPECT_EQ(historyPaths(moved), QStringList{b});

    {
        // Reads the rows just saved in the new folder, so clear() has something to remove.
        HistoryListModel other(moved, nullptr);
        other.clear();
        EXPECT_EQ(other.count(), 0);
    }
    // Clearing leaves a valid empty array in its indented form and does not delete the file. Such
    // a file empties the list on load, while a missing one leaves it as it was.
    EXPECT_EQ(readFile(moved + QStringLiteral("/history.json")).trimmed(), QByteArray("[\n]"));
    EXPECT_TRUE(QFileInfo::exists(b)); // clearing deletes no project
}

TEST(HistoryTexts, DurationsAndDates)
{
    // Parts of a second are cut off, not rounded: 3599999 gives 59:59. Hours appear from 3600000
    // on and do not wrap at a day: 90061 s is 25 h, 1 min and 1 s. Negative values read as zero.
    const std::pair<qint64, const char*> durations[] = {
        {0, "00:00"}, {-5, "00:00"}, {999, "00:00"}, {61000, "01:01"}, {3599999, "59:59"},
        {3600000, "01:00:00"}, {90061000, "25:01:01"}, {360000000, "100:00:00"},
    };
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(HistoryListModel::formatDuration(ms), QLatin1String(text)) << ms;
    // Zero and negative times count as unset and give an empty text, not a date in 1970.
    EXPECT_EQ(HistoryListModel::formatDateTime(0), QString());
    EXPECT_EQ(HistoryListModel::formatDateTime(-1), QString());
    // Built as local time, so the expected text holds in every time zone. The 59 seconds are
    // dropped without rounding the minute up.
    const QDateTime local(QDate(2024, 2, 29), QTime(23, 7, 59));
    EXPECT_EQ(HistoryListModel::formatDateTime(local.toMSecsSinceEpoch()), QStringLiteral("2024-02-29 23:07"));
}

TEST_F(History, RemovalDeletesOnlyTheProjectsOwnFiles)
{
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    const QString folder = projects;
    HistoryListModel model(storage, nullptr);
    // Adds first, because a removal by path works only on listed projects.
    const auto removeProject = [&model](const QString& path) {
        EXPECT_TRUE(model.addHistory(path)) << path.toStdString();
        EXPECT_TRUE(model.removeHistoryByPath(path)) << path.toStdString();
    };

    // The session's own assets go, then the shared "assets" folder once it is empty.
    const QString s1 = makeProject(folder, QStringLiteral("s1"),
                                   {{"thumbnailPath", folder + QStringLiteral("/assets/s1/thumb.png")}});
    // Its assets keep the shared folder from being empty after s1 is removed, so both steps of the
    // cleanup are seen.
    const QString s2 = makeProject(folder, QStringLiteral("s2"),
                                   {{"thumbnailPath", folder + QStringLiteral("/thumb-s2.png")}});
    writeFile(folder + QStringLiteral("/assets/s1/thumb.png"), "png");
    writeFile(folder + QStringLiteral("/thumb-s2.png"), "png");
    removeProject(s1);
    EXPECT_FALSE(QFileInfo::exists(s1));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/assets/s1")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/assets/s2/video.mp4"))); // another project's
    removeProject(s2);
    // A thumbnail outside the project's own assets folder is not the project's to delete.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/thumb-s2.png")));
    // With s2 gone nothing is left in the shared folder, and it goes as well.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/assets")));
    QFile::remove(folder + QStringLiteral("/thumb-s2.png"));

    // Files that are not projects are not deleted: the entry alone goes.
    const std::pair<const char*, QByteArray> notProjects[] = {
        {"broken", "{ not json"},
        {"other", R"({"name": "some other file"})"},
        {"array", R"([{"version": "1.0", "sessionId": "array"}])"},
    };
    for (const auto& [id, content] : notProjects) {
        const QString path = makeProject(folder, QString::fromLatin1(id));
        ASSERT_TRUE(model.addHistory(path));
        // The file was a project when it was added, so the removal has to look at its content
        // again before deleting it.
        writeFile(path, content); // changed after it was listed
        // Still true: the result tells that the entry is gone, not that files were deleted.
        ASSERT_TRUE(model.removeHistoryByPath(path));
        EXPECT_TRUE(QFileInfo::exists(path)) << id;
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/assets/%1/video.mp4").arg(id))) << id;
        EXPECT_FALSE(historyPaths(storage).contains(path)) << id;
    }

    // Session ids that name other folders, and thumbnails outside the project folder.
    writeFile(folder + QStringLiteral("/assets/victim/file"), "x");
    // Joined to "assets", ".." would be the project folder itself and "." the shared assets
    // folder. Deleting either would take the files of other projects along.
    for (const char* id : {"../outside", "..", "assets/victim", "."}) {
        const QString path = folder + QStringLiteral("/hostile.korvanta");
        writeFile(path, QJsonDocument(QJsonObject{{"version", "1.0"}, {"sessionId", id},
                                                   {"thumbnailPath", outside + QStringLiteral("/keep.txt")}})
                            .toJson());
        removeProject(path);
        // The project file has a version and a session id, so it is deleted itself even though the
        // places it names are left alone.
        EXPECT_FALSE(QFileInfo::exists(path)) << id;
    }
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/assets/victim/file")));
    EXPECT_TRUE(QFileInfo::exists(folder));
}

TEST_F(History, RemovalOfACopiedProjectLeavesTheOriginal)
{
    HistoryListModel model(storage, nullptr);
    const QString thumbnail = projects + QStringLiteral("/assets/orig/thumbnail.jpg");
    const QString original = makeProject(projects, QStringLiteral("orig"), {{"thumbnailPath", thumbnail}});
    writeFile(thumbnail, "jpg");
    const QString copy = projects + QStringLiteral("/copy.korvanta");
    // The copy carries the same session id, so two project files now claim "assets/orig".
    ASSERT_TRUE(QFile::copy(original, copy));
    // A project whose thumbnail names another project's file.
    const QString other = makeProject(projects, QStringLiteral("other"), {{"thumbnailPath", original}});
    for (const QString& path : {original, copy, other})
        ASSERT_TRUE(model.addHistory(path));

    // The original still uses the assets, so only the copied project file goes.
    ASSERT_TRUE(model.removeHistoryByPath(copy));
    EXPECT_FALSE(QFileInfo::exists(copy));
    ASSERT_TRUE(model.removeHistoryByPath(other));
    EXPECT_FALSE(QFileInfo::exists(other));
    // Its own assets folder goes as usual; only the thumbnail it names is spared.
    EXPECT_FALSE(QFileInfo::exists(projects + QStringLiteral("/assets/other")));
    EXPECT_TRUE(QFileInfo::exists(original));
    EXPECT_TRUE(QFileInfo::exists(thumbnail));
    EXPECT_TRUE(QFileInfo::exists(projects + QStringLiteral("/assets/orig/video.mp4")));

    // A copy that only the history knows of still holds the assets too.
    const QString elsewhere = projects + QStringLiteral("/copy.json");
    ASSERT_TRUE(QFile::copy(original, elsewhere));
    ASSERT_TRUE(model.addHistory(elsewhere));
    ASSERT_TRUE(model.removeHistoryByPath(original));
    EXPECT_FALSE(QFileInfo::exists(original));
    // The assets outlive their original project as long as a listed copy refers to them.
    EXPECT_TRUE(QFileInfo::exists(projects + QStringLiteral("/assets/orig/video.mp4")));
    // The last project with this session id takes the assets and the emptied shared folder with
    // it.
    ASSERT_TRUE(model.removeHistoryByPath(elsewhere));
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(QFileInfo::exists(thumbnail));
    EXPECT_FALSE(QFileInfo::exists(projects + QStringLiteral("/assets")));
}

TEST_F(History, RemovalNeverFollowsSymbolicLinksOutOfTheProject)
{
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    writeFile(outside + QStringLiteral("/thumb.png"), "png");
    HistoryListModel model(storage, nullptr);
    const auto removeProject = [&model](const QString& path) {
        ASSERT_TRUE(model.addHistory(path));
        ASSERT_TRUE(model.removeHistoryByPath(path));
    };

    // The session's assets folder is a link to a folder outside.
    const QString a = projects + QStringLiteral("/a");
    const QString pa = makeProject(a, QStringLiteral("link"));
    // The real folder has to go first, as a link cannot be created under a name that exists.
    QDir(a + QStringLiteral("/assets/link")).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, a + QStringLiteral("/assets/link")));
    removeProject(pa);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_FALSE(QFileInfo::exists(pa));

    // The shared "assets" folder is a link to a folder outside.
    const QString b = projects + QStringLiteral("/b");
    const QString pb = makeProject(b, QStringLiteral("s"));
    QDir(b + QStringLiteral("/assets")).removeRecursively();
    // Through the link made below, "assets/s" is this folder, which is where the session's files
    // would be looked for.
    writeFile(outside + QStringLiteral("/s/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(outside, b + QStringLiteral("/assets")));
    removeProject(pb);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/s/keep.txt")));

    // A link inside the assets goes as a link; what it points to stays. So does a thumbnail
    // that is a link to a file outside.
    const QString c = projects + QStringLiteral("/c");
    const QString pc = makeProject(c, QStringLiteral("t"), {{"thumbnailPath", c + QStringLiteral("/thumb.png")}});
    // The first argument is the target and the second the new link, so the link lies inside the
    // assets that are removed.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), c + QStringLiteral("/assets/t/keep.txt")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/thumb.png"), c + QStringLiteral("/thumb.png")));
    removeProject(pc);
    // The folder is gone with the link in it, so the link did not stop the cleanup.
    EXPECT_FALSE(QFileInfo::exists(c + QStringLiteral("/assets/t")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/thumb.png")));
}

TEST_F(History, TwoProcessesAddingAndRemovingKeepEveryEntry)
{
    QStringList initial;
    {
        // Destroyed before the helpers start, so this process writes nothing while they run.
        HistoryListModel model(storage, nullptr);
        for (int i = 0; i < 10; ++i) {
            initial.append(makeProject(projects, QStringLiteral("p%1").arg(i)));
            ASSERT_TRUE(model.addHistory(initial.last()));
        }
    }
    // Passed to both helpers and written only once both are running, so that their steps overlap
    // in time.
    const QString start = m_dir.filePath(QStringLiteral("go"));
    QStringList stepsA{storage, start};
    QStringList stepsB{storage, start};
    // p0 to p3 are removed by the first helper and p4 to p7 by the second. p8, p9 and the 80 added
    // projects remain, 82 in all.
    QStringList expected = initial.mid(8);
    for (int i = 0; i < 40; ++i) {
        const QString a = makeProject(projects, QStringLiteral("a%1").arg(i));
        const QString b = makeProject(projects, QStringLiteral("b%1").arg(i));
        // A step is a sign followed by a path: "+" adds and "-" removes. The helpers share no
        // path, so the result is the same in whatever order their steps fall.
        stepsA << QLatin1Char('+') + a;
        stepsB << QLatin1Char('+') + b;
        expected << a << b;
        if (i < 4)
            stepsA << QLatin1Char('-') + initial.at(i);
        else if (i < 8)
            stepsB << QLatin1Char('-') + initial.at(i);
    }
    QProcess first;
    QProcess second;
    first.start(TestEnvironment::helperPath(QStringLiteral("korvanta_historyhelper")), stepsA);
    second.start(TestEnvironment::helperPath(QStringLiteral("korvanta_historyhelper")), stepsB);
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(second.waitForStarted());
    writeFile(start, "go");
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0);

    // The order depends on how the two processes took turns, so the lists are sorted before they
    // are compared. A save based on rows read too early would lose entries of the other process.
    QStringList onDisk = historyPaths(storage);
    onDisk.sort();
    expected.sort();
    EXPECT_EQ(onDisk, expected);
    HistoryListModel reread(storage, nullptr);
    QStringList rows = modelPaths(reread);
    rows.sort();
    EXPECT_EQ(rows, expected);
    // The entries are gone from the list, and their project files have to be gone too.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(QFileInfo::exists(initial.at(i))) << i;
    // No lock file may be left behind once both processes are done.
    EXPECT_FALSE(QFileInfo::exists(storage + QStringLiteral("/history.json.lock")));
}

TEST_F(History, ADocumentNamingItsFolderReadsNoOther)
{
    const QString a = makeProject(projects, QStringLiteral("a"));
    writeFile(historyFile(), QJsonDocument(QJsonArray{QJsonObject{{"filePath", a}}}).toJson());
    // As a QML document creates it: HistoryListModel { storagePath: ... }.
    CapturedMessages log;
    HistoryListModel model;
    // QML calls classBegin() before it sets properties and componentComplete() after them. Between
    // the two, setting the folder only stores it.
    model.classBegin();
    model.setStoragePath(storage);
    EXPECT_EQ(model.count(), 0) << "nothing loads before the document is complete";
    model.componentComplete();
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.storagePath(), storage);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("[History] 存储路径:")), 0) << "the default folder is never chosen";
    // Exactly one load: neither the constructor nor setting the folder has loaded anything before.
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("[History] 加载完成")), 1);
}
