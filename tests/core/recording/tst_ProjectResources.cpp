/*
 * Tests projectResourcesExist, which takes the path of a project file and answers whether the
 * files that project names are there. The fixture writes a small JSON project into a temporary
 * folder, next to one file that exists and one path that does not, and hands the project's path to
 * the function. The tests go from the project file itself, through the keys that name files, to
 * how relative paths are resolved.
 */
#include "recording/ProjectResources.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Fixture
{
    Fixture()
    {
        present = dir.filePath(QStringLiteral("present.mp4"));
        // One byte is enough, since the tests ask about existence and not about content. The file
        // object closes at the end of the constructor, so the byte is on disk before a test runs.
        QFile file(present);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    QString write(const QByteArray& content, const QString& name = QStringLiteral("p.korvanta"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // Calls that keep the default name write over the same file, so a test holds one project
        // at a time and a later write replaces the earlier one.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }
    QString writeProject(const QJsonObject& extra)
    {
        QJsonObject project {{QStringLiteral("version"), 1}, {QStringLiteral("sessionId"), QStringLiteral("s")}};
        // Entries of extra go in last, so a key that repeats version or sessionId would replace
        // the base value.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            project.insert(it.key(), it.value());
        return write(QJsonDocument(project).toJson());
    }
    QString missing() const { return dir.filePath(QStringLiteral("gone.m4a")); }

    QTemporaryDir dir;
    QString present;
};

} // namespace

TEST(ProjectResources, FileMustReadAsAProject)
{
    Fixture f;
    EXPECT_FALSE(projectResourcesExist(f.dir.filePath(QStringLiteral("none.korvanta"))));
    EXPECT_FALSE(projectResourcesExist(f.write("not json")));
    EXPECT_FALSE(projectResourcesExist(f.write("[1, 2]")));
    EXPECT_FALSE(projectResourcesExist(f.write(R"({"version": 1})")));
    EXPECT_FALSE(projectResourcesExist(f.write(R"({"sessionId": "s"})")));
    // The two keys must be present, but their values are not checked: null and a number pass.
    EXPECT_TRUE(projectResourcesExist(f.write(R"({"version": null, "sessionId": 5})")));
}

TEST(ProjectResources, EveryNamedFileMustBeThere)
{
    Fixture f;
    const QString gone = f.missing();
    const QString here = f.present;
    struct Case {
        const char* name;
        QJsonObject extra;
        bool expected;
    };
    const Case cases[] = {
        {"all present",
         {{"layerVideoPaths", QJsonObject {{"layer_1", here}}},
          {"mouseTrackPaths", QJsonObject {{"0", here}}},
          {"audioPath", here},
          {"microphonePath", here},
          {"thumbnailPath", here},
          {"background", QJsonObject {{"backgroundImagePath", here}}},
          {"subtitle", QJsonObject {{"srtPath", here}, {"style", QJsonObject {{"fontPath", here}}}}}},
         true},
        {"empty paths count as present", {{"audioPath", ""}, {"layerVideoPaths", QJsonObject {{"a", ""}}}}, true},
        {"resource paths count as present",
         {{"layerVideoPaths", QJsonObject {{"a", "qrc:/x.mp4"}, {"b", ":/y.mp4"}, {"c", "QRC:/z"}}}},
         true},
        {"values that are not text count as empty",
         {{"audioPath", 5}, {"mouseTrackPaths", QJsonObject {{"0", QJsonValue::Null}}}},
         true},
        {"a container that is not an object counts as empty", {{"layerVideoPaths", "gone"}, {"subtitle", 3}}, true},
        {"a missing layer video", {{"layerVideoPaths", QJsonObject {{"layer_1", here}, {"layer_2", gone}}}}, false},
        {"a missing mouse track", {{"mouseTrackPaths", QJsonObject {{"0", gone}}}}, false},
        {"a missing sound track", {{"audioPath", gone}}, false},
        {"a deleted microphone track", {{"microphonePath", gone}}, false},
        {"a missing thumbnail", {{"thumbnailPath", gone}}, false},
        {"a missing background picture", {{"background", QJsonObject {{"backgroundImagePath", gone}}}}, false},
        {"a missing subtitle file", {{"subtitle", QJsonObject {{"srtPath", gone}}}}, false},
        {"a missing subtitle font",
         {{"subtitle", QJsonObject {{"style", QJsonObject {{"fontPath", gone}}}}}},
         false},
        {"keys of other objects play no part", {{"other", QJsonObject {{"srtPath", gone}}}}, true},
    };
    for (const Case& c : cases) {
        // The cases share one project file, so the trace name is what tells which of them failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(projectResourcesExist(f.writeProject(c.extra)), c.expected);
    }
}

// Relative paths name files of the project's assets folder, as the editor reads them, whatever
// the working folder.
TEST(ProjectResources, RelativePathsAreTakenFromTheAssetsFolder)
{
    Fixture f;
    const QString project = f.writeProject({{"audioPath", "present.mp4"}});
    const QString previous = QDir::currentPath();
    // The working folder now holds a present.mp4, so a lookup relative to it would succeed; the
    // expected false shows that it is not used.
    ASSERT_TRUE(QDir::setCurrent(f.dir.path()));
    EXPECT_FALSE(projectResourcesExist(project));
    // The folder is assets/ plus the session id, which writeProject sets to "s".
    ASSERT_TRUE(QDir(f.dir.path()).mkpath(QStringLiteral("assets/s")));
    ASSERT_TRUE(QFile::copy(f.present, f.dir.filePath(QStringLiteral("assets/s/present.mp4"))));
    // From the root folder the relative name leads nowhere, so the true below can come from the
    // assets folder alone.
    ASSERT_TRUE(QDir::setCurrent(QDir::rootPath()));
    EXPECT_TRUE(projectResourcesExist(project));
    // The working folder belongs to the whole process, so later tests would inherit the change.
    QDir::setCurrent(previous);
}
