/*
 * Reads a project file as JSON and looks up the files it names on disk, stopping at the first one
 * missing. The session id selects the assets folder against which relative paths are resolved. The
 * small helpers treat an absent key, an absent object and a value of the wrong type alike, as
 * nothing to look for.
 */
#include "recording/ProjectResources.h"

#include "project/ProjectPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Relative paths name files in the project's assets folder, as the editor reads them.
bool pathPresent(const QString& path, const QDir& assets)
{
    // With the assets folder /p/assets/s1, "a.mp4" is looked up as /p/assets/s1/a.mp4, while an
    // absolute path is used as it is.
    return path.isEmpty() || path.startsWith(QLatin1Char(':'))
           || path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive)
           || QFileInfo::exists(QDir::isRelativePath(path) ? assets.filePath(path) : path);
}

// A value that is not a text counts as empty, and so as present.
bool valuePresent(const QJsonValue& value, const QDir& assets)
{
    return pathPresent(value.isString() ? value.toString() : QString(), assets);
}

bool keyPresent(const QJsonObject& object, const char* key, const QDir& assets)
{
    const QString name = QString::fromLatin1(key);
    return !object.contains(name) || valuePresent(object.value(name), assets);
}

bool allValuesPresent(const QJsonObject& object, const char* key, const QDir& assets)
{
    // A missing key or a value that is no object turns into an empty object, so the loop does not
    // run and the answer is true.
    const QJsonObject paths = object.value(QString::fromLatin1(key)).toObject();
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        if (!valuePresent(it.value(), assets))
            return false;
    }
    return true;
}

// "assets/<session id>" beside the project file; the file's own name when the id is no plain name.
QDir assetsDirOf(const QString& projectFilePath, const QString& sessionId)
{
    const QFileInfo file(projectFilePath);
    // completeBaseName() cuts only the last suffix: demo.v2.json gives the folder assets/demo.v2.
    const QString name = ProjectPaths::isPlainName(sessionId) ? sessionId : file.completeBaseName();
    return QDir(file.absoluteDir().filePath(QStringLiteral("assets/") + name));
}

} // namespace

bool projectResourcesExist(const QString& projectFilePath)
{
    QFile file(projectFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject project = document.object();
    // These two keys mark the JSON as a project; without either, the answer is false even if no
    // file is missing.
    if (!project.contains(QStringLiteral("version")) || !project.contains(QStringLiteral("sessionId")))
        return false;
    const QDir assets = assetsDirOf(projectFilePath, project.value(QStringLiteral("sessionId")).toString());
    if (!allValuesPresent(project, "layerVideoPaths", assets) || !allValuesPresent(project, "mouseTrackPaths", assets))
        return false;
    if (!keyPresent(project, "audioPath", assets) || !keyPresent(project, "microphonePath", assets)
        || !keyPresent(project, "thumbnailPath", assets))
        return false;
    // A project without a background gives an empty object here, which passes. The nested subtitle
    // style below works the same way.
    if (!keyPresent(project.value(QStringLiteral("background")).toObject(), "backgroundImagePath", assets))
        return false;
    const QJsonObject subtitle = project.value(QStringLiteral("subtitle")).toObject();
    return keyPresent(subtitle, "srtPath", assets)
           && keyPresent(subtitle.value(QStringLiteral("style")).toObject(), "fontPath", assets);
}
