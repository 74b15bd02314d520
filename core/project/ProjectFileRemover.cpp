#include "project/ProjectFileRemover.h"

#include "project/ProjectPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
void removeAssets(const QString& projectFolder, const QString& sessionId)
{
    if (!ProjectPaths::isPlainName(sessionId))
        return;
    const QDir folder(projectFolder);
    const QString assets = folder.filePath(QStringLiteral("assets/") + sessionId);
    if (!QFileInfo::exists(assets))
        return;
    // Removing through a link would empty a folder somewhere else.
    if (!ProjectPaths::isPlainlyInsideFolder(assets, projectFolder)) {
        qWarning() << "[History] 删除资源目录失败:" << assets;
        return;
    }
    if (QDir(assets).removeRecursively())
        qDebug() << "[History] 已删资源目录:" << assets;
    else
        qWarning() << "[History] 删除资源目录失败:" << assets;

    const QString shared = folder.filePath(QStringLiteral("assets"));
    const QFileInfo sharedInfo(shared);
    if (sharedInfo.isDir() && !sharedInfo.isSymLink() && QDir(shared).isEmpty()
        && folder.rmdir(QStringLiteral("assets")))
        qDebug() << "[History] 已删空 assets 目录";
}
} // namespace

bool ProjectFileRemover::remove(const QString& filePath)
{
    if (filePath.isEmpty() || !QFileInfo::exists(filePath)) {
        qDebug() << "[History] 删除: 文件不存在，跳过:" << filePath;
        return false;
    }
    const QString projectFolder = QFileInfo(filePath).absolutePath();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "[History] 删除: 无法打开:" << filePath;
        return true;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    const QJsonObject project = document.object();
    // Only a file that reads as a project is deleted; anything else is not ours to remove.
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "[History] 删除: 解析JSON失败:" << error.errorString() << filePath;
        return true;
    }
    if (!project.contains(QStringLiteral("version")) || !project.contains(QStringLiteral("sessionId"))) {
        qWarning() << "[History] 删除: 不是工程文件，保留:" << filePath;
        return true;
    }

    removeAssets(projectFolder, project.value(QStringLiteral("sessionId")).toString());

    const QString thumbnail = project.value(QStringLiteral("thumbnailPath")).toString();
    if (!thumbnail.isEmpty() && QFileInfo::exists(thumbnail)
        && ProjectPaths::isInsideFolder(thumbnail, projectFolder) && QFile::remove(thumbnail))
        qDebug() << "[History] 已删缩略图:" << thumbnail;

    if (QFile::remove(filePath))
        qDebug() << "[History] 已删工程文件:" << filePath;
    else
        qWarning() << "[History] 删除工程文件失败:" << filePath;
    return true;
}
