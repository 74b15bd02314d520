#include "services/SingleInstanceName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QStandardPaths>

namespace {
bool usableFolder(const QString& folder)
{
    QDir().mkpath(folder);
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool fitsLocalAddress(const QString& path)
{
    return path.toUtf8().size() <= SingleInstanceName::kMaxSocketPathBytes;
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
    QString fileName = QFileInfo(name).fileName();
    if (fileName.isEmpty())
        fileName = defaultKey();

    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !usableFolder(folder))
        folder = privateFolder();
    return QDir::cleanPath(folder + QLatin1Char('/') + fileName);
}

QString SingleInstanceName::serverName(const QString& key)
{
    return serverNameForLockFile(lockFilePath(key));
}

QString SingleInstanceName::serverNameForLockFile(const QString& cleanedLockFilePath)
{
    const QByteArray digest =
        QCryptographicHash::hash(cleanedLockFilePath.toUtf8(), QCryptographicHash::Sha1).toHex();
    return socketPath(QString::fromLatin1(digest.left(16)));
}

QString SingleInstanceName::socketPath(const QString& name)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QString path = runtime + QLatin1Char('/') + name;
        if (fitsLocalAddress(path))
            return path;
    }
    // Too long for the fallback as well: listen reports it rather than landing elsewhere.
    return privateFolder() + QLatin1Char('/') + name;
}

QString SingleInstanceName::privateFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/korvanta-run");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QUrl SingleInstanceName::resolveLocalAddress(const QUrl& address)
{
    if (address.scheme() != QLatin1String("local") || address.path().contains(QLatin1Char('/')))
        return address;
    QUrl resolved;
    resolved.setScheme(QStringLiteral("local"));
    resolved.setPath(socketPath(address.path()));
    return resolved;
}

void SingleInstanceName::restrictToUser(QLocalServer& server)
{
    server.setSocketOptions(QLocalServer::UserAccessOption);
}
