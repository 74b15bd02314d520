#include "DefaultFolderLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {
const QString kFolderName = QStringLiteral("Korvanta");

QString folderOn(const QString& root)
{
    return QDir::cleanPath(root + QLatin1Char('/') + kFolderName);
}
} // namespace

QString DefaultFolderLocation::choose()
{
    QList<Volume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        Volume v;
        v.rootPath = info.rootPath();
        v.bytesTotal = info.bytesTotal();
        v.valid = info.isValid();
        v.ready = info.isReady();
        v.readOnly = info.isReadOnly();
        v.fileSystemType = info.fileSystemType();
        volumes.append(v);
    }
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString fallback =
        folderOn(videos.isEmpty() ? QDir::homePath() + QStringLiteral("/Videos") : videos);
    return choose(volumes, fallback, [](const QString& folder) {
        // The folder itself when it exists, else the place where it would be made.
        const QFileInfo info(folder);
        return info.exists() ? info.isDir() && info.isWritable()
                             : QFileInfo(info.absolutePath()).isWritable();
    });
}

QString DefaultFolderLocation::choose(const QList<Volume>& volumes, const QString& fallback,
                                       const std::function<bool(const QString&)>& writable)
{
    const Volume* chosen = nullptr;
    for (const Volume& v : volumes) {
        if (!v.valid || !v.ready || v.readOnly || isNetworkFileSystem(v.fileSystemType)
            || isVolatileFileSystem(v.fileSystemType) || !writable(folderOn(v.rootPath)))
            continue;
        // Of equally large volumes the first listed stays.
        if (!chosen || v.bytesTotal > chosen->bytesTotal)
            chosen = &v;
    }
    return chosen ? folderOn(chosen->rootPath) : fallback;
}

bool DefaultFolderLocation::isNetworkFileSystem(const QByteArray& type)
{
    static const QList<QByteArray> network = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "coda", "9p", "ceph", "glusterfs",
        "lustre", "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.rclone", "fuse.s3fs", "fuse.gcsfuse",
        "fuse.glusterfs", "fuse.cephfs",
    };
    return network.contains(type);
}

bool DefaultFolderLocation::isVolatileFileSystem(const QByteArray& type)
{
    return type == "tmpfs" || type == "ramfs";
}
