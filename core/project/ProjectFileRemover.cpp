/*
 * Deletes a project file and the asset folder of its session, which lies beside it under assets/
 * and is named by the session id. The file is parsed first, and one that does not read as a
 * project is kept. Assets go before the project file and are spared if another project in the same
 * folder names the same session. The project file is removed even if its assets had to stay. The
 * result says whether a file existed at the path, not whether it was deleted.
 */
#include "project/ProjectFileRemover.h"

#include "project/ProjectPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kExtension = QStringLiteral("korvanta");

// The session id of a project file, or empty when the file does not read as a project.
QString sessionIdOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Broken JSON yields an empty object, which then fails the version check and gives an empty
    // id.
    const QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    if (!project.contains(QStringLiteral("version")))
        return {};
    return project.value(QStringLiteral("sessionId")).toString();
}

// Whether another project file in the folder names the same session, so the assets are shared.
bool sessionSharedWithin(const QString& filePath, const QString& sessionId, const QStringList& otherProjects)
{
    const QString self = QFileInfo(filePath).absoluteFilePath();
    const QDir folder = QFileInfo(filePath).absoluteDir();
    QStringList candidates;
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.") + kExtension}, QDir::Files))
        candidates.append(info.absoluteFilePath());
    // Assets lie beside their project, so listed projects in other folders do not matter. Those in
    // this folder are added because they may carry an extension that the listing above does not
    // match. A file found both ways is merely read twice.
    for (const QString& other : otherProjects) {
        const QFileInfo info(other);
        if (info.absoluteDir() == folder)
            candidates.append(info.absoluteFilePath());
    }
    for (const QString& candidate : std::as_const(candidates)) {
        // The project being deleted is in the listing too and must not count as sharing with
        // itself.
        if (candidate != self && sessionIdOf(candidate) == sessionId) {
            qDebug() << "[History] 资源目录仍属于另一工程，保留:" << candidate;
            return true;
        }
    }
    return false;
}

bool isImage(const QString& path)
{
    static const QStringList suffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

void removeAssets(const QString& projectFolder, const QString& assets)
{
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

    // The parent folder holds the assets of other sessions as well, so it goes only once it is
    // empty, and only if it is a real folder and not a link.
    const QDir folder(projectFolder);
    const QString shared = folder.filePath(QStringLiteral("assets"));
    const QFileInfo sharedInfo(shared);
    if (sharedInfo.isDir() && !sharedInfo.isSymLink() && QDir(shared).isEmpty()
        && folder.rmdir(QStringLiteral("assets")))
        qDebug() << "[History] 已删空 assets 目录";
}
} // namespace

bool ProjectFileRemover::remove(const QString& filePath, const QStringList& otherProjects)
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

    const QString sessionId = project.value(QStringLiteral("sessionId")).toString();
    // The id becomes part of a path that is deleted recursively, so it has to be a plain name;
    // "abc" leads to assets/abc. Otherwise the assets stay and just the project file is removed.
    if (ProjectPaths::isPlainName(sessionId) && !sessionSharedWithin(filePath, sessionId, otherProjects)) {
        const QString assets = QDir(projectFolder).filePath(QStringLiteral("assets/") + sessionId);
        const QString thumbnail = project.value(QStringLiteral("thumbnailPath")).toString();
        // The thumbnail path comes from the project file and could point anywhere, so it must be
        // an image inside this session's folder. This runs before removeAssets(), while that
        // folder still exists to check against.
        if (!thumbnail.isEmpty() && isImage(thumbnail) && QFileInfo::exists(assets)
            && ProjectPaths::isPlainlyInsideFolder(assets, projectFolder)
            && ProjectPaths::isPlainlyInsideFolder(thumbnail, assets) && QFile::remove(thumbnail))
            qDebug() << "[History] 已删缩略图:" << thumbnail;
        removeAssets(projectFolder, assets);
    }

    if (QFile::remove(filePath))
        qDebug() << "[History] 已删工程文件:" << filePath;
    else
        qWarning() << "[History] 删除工程文件失败:" << filePath;
    return true;
}
