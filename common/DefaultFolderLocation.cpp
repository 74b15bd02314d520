/*
 * Picks a default folder by listing the mounted volumes, dropping the unsuitable ones, sorting the
 * rest by size and taking the first whose folder passes a check of owner and permissions. If none
 * passes, the result is a folder below the user's videos. The check has a side effect: it may
 * create the folder, so volumes are tried one at a time and the search stops at the first success.
 * The selection itself works on plain records and a passed-in check, so it can run without real
 * disks.
 */
#include "DefaultFolderLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kFolderName = QStringLiteral("Korvanta");

// cleanPath removes the doubled slash that the root volume gives: "/" becomes "/Korvanta".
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
    // Without a known videos location, Videos in the home directory stands in.
    const QString fallback =
        folderOn(videos.isEmpty() ? QDir::homePath() + QStringLiteral("/Videos") : videos);
    return choose(volumes, fallback, &DefaultFolderLocation::isPrivateFolder);
}

QString DefaultFolderLocation::choose(const QList<Volume>& volumes, const QString& fallback,
                                       const std::function<bool(const QString&)>& usable)
{
    QList<const Volume*> candidates;
    for (const Volume& v : volumes) {
        if (v.valid && v.ready && !v.readOnly && !isNetworkFileSystem(v.fileSystemType)
            && !isVolatileFileSystem(v.fileSystemType))
            candidates.append(&v);
    }
    // Largest first; of equally large volumes the first listed stays.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Volume* a, const Volume* b) { return a->bytesTotal > b->bytesTotal; });
    for (const Volume* v : std::as_const(candidates)) {
        if (usable(folderOn(v->rootPath)))
            return folderOn(v->rootPath);
    }
    return fallback;
}

bool DefaultFolderLocation::isPrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // lstat looks at a link itself, so a link to a suitable folder fails the S_ISDIR test.
    if (::lstat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0
            && ::access(path.constData(), W_OK | X_OK) == 0;
    // Only a missing entry goes on to creation; an error such as a denied search means no.
    if (errno != ENOENT)
        return false;
    const QByteArray parent = QFile::encodeName(QFileInfo(folder).absolutePath());
    struct stat parentStat {};
    if (::stat(parent.constData(), &parentStat) != 0 || ::access(parent.constData(), W_OK | X_OK) != 0)
        return false;
    // Where only this user can make it, it is made when first used.
    if ((parentStat.st_mode & (S_IWGRP | S_IWOTH)) == 0 && parentStat.st_uid == ::geteuid())
        return true;
    // Others may write to the parent or own it, so the folder is claimed now, and mkdir's own
    // failure shows whether someone was faster.
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    // Someone made it in between: it counts only if it is this user's after all.
    return errno == EEXIST && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool DefaultFolderLocation::isNetworkFileSystem(const QByteArray& type)
{
    static const QList<QByteArray> network = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "coda", "9p", "ceph", "glusterfs",
        "lustre", "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.rclone", "fuse.s3fs", "fuse.gcsfuse",
        "fuse.glusterfs", "fuse.cephfs",
    };
    // Names must match exactly, which is why nfs and nfs4 are both listed.
    return network.contains(type);
}

bool DefaultFolderLocation::isVolatileFileSystem(const QByteArray& type)
{
    return type == "tmpfs" || type == "ramfs";
}
