#include "recording/ProjectResources.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

bool pathPresent(const QString& path)
{
    return path.isEmpty() || path.startsWith(QLatin1Char(':'))
           || path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive) || QFileInfo::exists(path);
}

// A value that is not a text counts as empty, and so as present.
bool valuePresent(const QJsonValue& value)
{
    return pathPresent(value.isString() ? value.toString() : QString());
}

bool keyPresent(const QJsonObject& object, const char* key)
{
    const QString name = QString::fromLatin1(key);
    return !object.contains(name) || valuePresent(object.value(name));
}

bool allValuesPresent(const QJsonObject& object, const char* key)
{
    const QJsonObject paths = object.value(QString::fromLatin1(key)).toObject();
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        if (!valuePresent(it.value()))
            return false;
    }
    return true;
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
    if (!project.contains(QStringLiteral("version")) || !project.contains(QStringLiteral("sessionId")))
        return false;
    if (!allValuesPresent(project, "layerVideoPaths") || !allValuesPresent(project, "mouseTrackPaths"))
        return false;
    if (!keyPresent(project, "audioPath") || !keyPresent(project, "microphonePath")
        || !keyPresent(project, "thumbnailPath"))
        return false;
    if (!keyPresent(project.value(QStringLiteral("background")).toObject(), "backgroundImagePath"))
        return false;
    const QJsonObject subtitle = project.value(QStringLiteral("subtitle")).toObject();
    return keyPresent(subtitle, "srtPath") && keyPresent(subtitle.value(QStringLiteral("style")).toObject(), "fontPath");
}
