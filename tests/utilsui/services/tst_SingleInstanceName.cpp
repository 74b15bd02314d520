#include "services/ApplicationIdentity.h"
#include "services/SingleInstanceName.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(SingleInstanceName, KeysNameLockFilesAndServers)
{
    ApplicationIdentity::apply();
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Pendral"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Korvanta"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.8.8"));

    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    ASSERT_TRUE(data.endsWith("/Pendral/Korvanta"));
    QDir(data).removeRecursively();
    struct Case {
        QString key;
        QString lockFile;
    };
    const Case cases[] = {
        {"", data + "/Pendral.Korvanta.Lock"},
        {"  \t", data + "/Pendral.Korvanta.Lock"},
        {" 0123abcd ", data + "/0123abcd"},
        {"some/sub/name", data + "/name"},
        {"/abs//dir/../lock", "/abs/lock"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstanceName::lockFilePath(c.key), c.lockFile) << c.key.toStdString();
    EXPECT_TRUE(QFileInfo(data).isDir()) << "the folder is made for a relative key";

    const QString lock = data + "/0123abcd";
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(lock.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_EQ(SingleInstanceName::serverName("0123abcd"), runtime + "/Pendral_Korvanta_" + digest.left(16));
    EXPECT_EQ(SingleInstanceName::serverName("0123abcd"), SingleInstanceName::serverNameForLockFile(lock));
    EXPECT_NE(SingleInstanceName::serverName("a"), SingleInstanceName::serverName("b"));
}
