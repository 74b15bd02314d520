#include "services/SingleInstanceName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString temporaryFolder()
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

bool usableFolder(const QString& folder)
{
    QDir().mkpath(folder);
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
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

    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = temporaryFolder();
    if (!usableFolder(folder)) {
        folder = temporaryFolder();
        QDir().mkpath(folder);
    }
    return QDir::cleanPath(folder + QLatin1Char('/') + QFileInfo(name).fileName());
}

QString SingleInstanceName::serverName(const QString& key)
{
    return serverNameForLockFile(lockFilePath(key));
}

QString SingleInstanceName::serverNameForLockFile(const QString& cleanedLockFilePath)
{
    const QByteArray digest =
        QCryptographicHash::hash(cleanedLockFilePath.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString name =
        QStringLiteral("Pendral_Korvanta_%1").arg(QString::fromLatin1(digest.left(16)));
    // In the user's runtime folder: a bare name would land in the temporary folder that all
    // users share, where another user could take it first.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}
