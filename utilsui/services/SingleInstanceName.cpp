/*
 * Turns a key into a lock-file path and that path into a socket path, so processes given the same
 * key arrive at the same two names without talking to each other. The socket name is a hash of the
 * cleaned lock-file path, placed in the desktop's runtime folder or else in a private cache
 * folder. Callers must handle an empty path, which means that no acceptable folder was found.
 */
#include "services/SingleInstanceName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QStandardPaths>
#include <QtDebug>

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool usableFolder(const QString& folder)
{
    QDir().mkpath(folder);
    const QFileInfo info(folder);
    // The mkpath result is not needed: the folder is judged by what exists afterwards.
    return info.isDir() && info.isWritable();
}

bool fitsLocalAddress(const QString& path)
{
    // The limit counts bytes, not characters, so an accented letter in a folder name can take two.
    return path.toUtf8().size() <= SingleInstanceName::kMaxSocketPathBytes;
}

// The desktop's runtime folder, or empty. Without XDG_RUNTIME_DIR (or with an unusable one) Qt
// falls back to <tmp>/runtime-<user>, in the temporary folder that every user shares.
QString runtimeFolder()
{
    const QString fromDesktop = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (fromDesktop.isEmpty())
        return {};
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt's answer is accepted only when it equals the variable; a different path means Qt chose
    // its fallback.
    return QDir::cleanPath(runtime) == QDir::cleanPath(fromDesktop) ? runtime : QString();
}
} // namespace

QString SingleInstanceName::defaultKey()
{
    return QStringLiteral("Pendral.Korvanta.Lock");
}

QString SingleInstanceName::lockFilePath(const QString& key)
{
    QString name = key.trimmed();
    if (name.isEmpty())
        name = defaultKey();
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    // Only the last part of a relative key is kept: "a/b/show.lock" becomes "show.lock", and
    // "a/b/" falls back to the default key.
    QString fileName = QFileInfo(name).fileName();
    if (fileName.isEmpty())
        fileName = defaultKey();

    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !usableFolder(folder))
        folder = privateFolder();
    if (folder.isEmpty())
        return {};
    return QDir::cleanPath(folder + QLatin1Char('/') + fileName);
}

QString SingleInstanceName::serverName(const QString& key)
{
    return serverNameForLockFile(lockFilePath(key));
}

QString SingleInstanceName::serverNameForLockFile(const QString& cleanedLockFilePath)
{
    // The path is hashed as text, so both sides must pass the same cleaned spelling. The short
    // digest keeps the socket path within its limit however long the project path is.
    const QByteArray digest =
        QCryptographicHash::hash(cleanedLockFilePath.toUtf8(), QCryptographicHash::Sha1).toHex();
    return socketPath(QString::fromLatin1(digest.left(16)));
}

QString SingleInstanceName::socketPath(const QString& name)
{
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty()) {
        const QString path = runtime + QLatin1Char('/') + name;
        if (fitsLocalAddress(path))
            return path;
    }
    // Too long for the fallback as well: listen reports it rather than landing elsewhere.
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QString SingleInstanceName::privateFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/korvanta-run");
    QDir().mkpath(folder);
    // A link or a folder of someone else's would put the sockets where others can reach them.
    struct stat info {};
    // lstat examines a link itself, where stat would follow it and accept its target. The mode is
    // changed only after this test, because chmod follows links.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid()) {
        qWarning().noquote() << "[SingleInstance] private folder refused (not a folder of this user):" << folder;
        return {};
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QUrl SingleInstanceName::resolveLocalAddress(const QUrl& address)
{
    // A path with a slash is already resolved, so resolving an address twice does no harm.
    if (address.scheme() != QLatin1String("local") || address.path().contains(QLatin1Char('/')))
        return address;
    QUrl resolved;
    resolved.setScheme(QStringLiteral("local"));
    resolved.setPath(socketPath(address.path()));
    return resolved;
}

void SingleInstanceName::restrictToUser(QLocalServer& server)
{
    // Must be called before the server listens, since the option applies when the socket is
    // created.
    server.setSocketOptions(QLocalServer::UserAccessOption);
}

bool SingleInstanceName::restrictSocketToUser(const QString& socketPath)
{
    // The socket file must already exist; false means the mode could not be set.
    return ::chmod(QFile::encodeName(socketPath).constData(), 0600) == 0;
}
