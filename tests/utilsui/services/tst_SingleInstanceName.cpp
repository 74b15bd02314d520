/*
 * Checks how an instance key turns into a lock file path and then into a local socket name, and
 * where both go when the usual folders cannot serve. The socket name is a digest of the lock file
 * path, placed in the runtime folder or, if that is absent or too long, in a private folder under
 * the user's cache. The standard paths contain the organization and application names, so each
 * test applies the identity before asking for them. Tests that swap the runtime folder or plant
 * obstacles undo this at their end.
 */
#include "CapturedMessages.h"
#include "services/ApplicationIdentity.h"
#include "services/SingleInstanceName.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

TEST(SingleInstanceName, KeysNameLockFilesAndServers)
{
    ApplicationIdentity::apply();
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Pendral"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Korvanta"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.8.8"));

    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    ASSERT_TRUE(data.endsWith("/Pendral/Korvanta"));
    // Starting without the folder lets the check after the loop show that asking for a path
    // creates it.
    QDir(data).removeRecursively();
    struct Case {
        QString key;
        QString lockFile;
    };
    // Blank keys give the default name, and blanks around a key are cut off. A relative key keeps
    // just its last part, so some/sub/name and other/name would share one lock. An absolute key
    // keeps its folder, with the path tidied: /abs//dir/../lock becomes /abs/lock.
    const Case cases[] = {
        {"", data + "/Pendral.Korvanta.Lock"},
        {"  \t", data + "/Pendral.Korvanta.Lock"},
        {" 0123abcd ", data + "/0123abcd"},
        {"some/sub/name", data + "/name"},
        {"/abs//dir/../lock", "/abs/lock"},
        {"sub/x.lock", data + "/x.lock"},
        {"/tmp//x/./demo.lock", "/tmp/x/demo.lock"},
        {"/tmp/x/demo.lock", "/tmp/x/demo.lock"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstanceName::lockFilePath(c.key), c.lockFile) << c.key.toStdString();
    EXPECT_TRUE(QFileInfo(data).isDir()) << "the folder is made for a relative key";

    const QString lock = data + "/0123abcd";
    // The digest covers the full lock file path, not the raw key, so two spellings that lead to
    // the same lock also lead to the same server. Its first 16 hex digits keep the socket path
    // short.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(lock.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_EQ(SingleInstanceName::serverName("0123abcd"), runtime + "/" + digest.left(16));
    EXPECT_EQ(SingleInstanceName::serverName("0123abcd"), SingleInstanceName::serverNameForLockFile(lock));
    EXPECT_NE(SingleInstanceName::serverName("a"), SingleInstanceName::serverName("b"));
}

namespace {
// Returns the permission bits without the file type, or 0 if the path cannot be examined.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Swaps the runtime folder for the length of a test.
class RuntimeFolder
{
public:
    // The old value is saved in the initializer, before the body overwrites it. A null path sets
    // an empty value, which Qt treats like a missing one.
    explicit RuntimeFolder(const QString& path) : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", m_old); }

private:
    QByteArray m_old;
};
} // namespace

TEST(SingleInstanceName, SocketsStayWithinALocalAddressInAFolderOfTheUser)
{
    ApplicationIdentity::apply();
    QTemporaryDir base;
    // A runtime folder of exactly 100 bytes: with a name of 16 digits the path would not fit.
    const QString deep = base.path() + '/' + QString(99 - base.path().toUtf8().size(), QLatin1Char('r'));
    // A base of 20 bytes, for example, gets 79 letters: 20 + 1 + 79 = 100. A slash and 16 digits
    // would make 117. Sizes are taken in UTF-8 because the socket limit counts bytes, not
    // characters.
    ASSERT_EQ(deep.toUtf8().size(), 100);
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString privateFolder = SingleInstanceName::privateFolder();
    EXPECT_TRUE(privateFolder.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
    EXPECT_EQ(modeOf(privateFolder), 0700u);

    struct Case {
        const char* what;
        QString runtime;
        QString expectedFolder;
    };
    // The environment is read here, before the loop starts to swap it, so the first case keeps the
    // real runtime folder.
    const Case cases[] = {
        {"ordinary runtime folder", qEnvironmentVariable("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR")},
        {"runtime folder of 100 bytes", deep, privateFolder},
        // Qt would name <tmp>/runtime-<user>, in the folder that every user shares.
        {"no runtime folder", QString(), privateFolder},
    };
    for (const Case& c : cases) {
        // Declared first in the round, so it is destroyed last: the server and the socket close
        // before the old runtime folder returns.
        RuntimeFolder runtime(c.runtime);
        const QString name = SingleInstanceName::serverName("0123abcd");
        EXPECT_EQ(QFileInfo(name).path(), c.expectedFolder) << c.what;
        EXPECT_LE(name.toUtf8().size(), SingleInstanceName::kMaxSocketPathBytes) << c.what;

        // The server listens there, for this user alone.
        QLocalServer server;
        // This has to precede listen(), since QLocalServer applies its access options while it
        // creates the socket.
        SingleInstanceName::restrictToUser(server);
        ASSERT_TRUE(server.listen(name)) << c.what << " " << server.errorString().toStdString();
        EXPECT_EQ(modeOf(name) & 0077, 0u) << c.what;
        QLocalSocket socket;
        socket.connectToServer(name);
        EXPECT_TRUE(socket.waitForConnected(1000)) << c.what;

        // A bare name is placed in the same folder as the instance socket. As the checks after the
        // loop show, full local paths and other schemes pass through unchanged.
        const QUrl service = SingleInstanceName::resolveLocalAddress(QUrl("local:recordservice"));
        EXPECT_EQ(service.scheme(), QStringLiteral("local")) << c.what;
        EXPECT_EQ(service.path(), c.expectedFolder + "/recordservice") << c.what;
    }
    EXPECT_EQ(SingleInstanceName::resolveLocalAddress(QUrl("tcp://127.0.0.1:5000")), QUrl("tcp://127.0.0.1:5000"));
    EXPECT_EQ(SingleInstanceName::resolveLocalAddress(QUrl("local:/a/b")), QUrl("local:/a/b"));
}

TEST(SingleInstanceName, WithoutAUsableDataFolderLocksGoToThePrivateFolder)
{
    ApplicationIdentity::apply();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir(data).removeRecursively();
    // A file where the data folder should be.
    QDir().mkpath(QFileInfo(data).path());
    // A plain file in this place stops the folder from being made even for root, whom permission
    // bits would not hold back.
    QFile blocker(data);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(SingleInstanceName::lockFilePath("k"), SingleInstanceName::privateFolder() + "/k");
    QFile::remove(data);
}

TEST(SingleInstanceName, APrivateFolderThatIsALinkOrSomeoneElsesIsRefused)
{
    ApplicationIdentity::apply();
    // Without a runtime folder the server name depends on the private folder alone, so a refusal
    // must show up as an empty name.
    const RuntimeFolder noRuntime{QString()};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/korvanta-run";
    QTemporaryDir elsewhere;
    // Mode 0705 differs from the 0700 that a private folder gets, so a permission change made
    // through the link would be noticed.
    ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadOther | QFile::ExeOther));
    // The plant step reports whether it took effect. Giving a folder to another user needs root
    // rights; without them the second case stops at the assertion in the loop.
    const struct {
        const char* what;
        std::function<bool()> plant;
    } cases[] = {
        {"a link to another folder", [&] { return QFile::link(elsewhere.path(), folder); }},
        {"a folder of another user", [&] { return QDir().mkpath(folder) && ::chown(QFile::encodeName(folder), 65534, 65534) == 0; }},
    };
    for (const auto& c : cases) {
        // The link has to go first. Removing recursively through it would empty the folder it
        // points to. On a real folder this call fails and the next line does the work.
        QFile::remove(folder); // a link
        QDir(folder).removeRecursively();
        ASSERT_TRUE(c.plant()) << c.what;
        CapturedMessages log;
        EXPECT_EQ(SingleInstanceName::privateFolder(), QString()) << c.what;
        EXPECT_EQ(log.count(QtWarningMsg, "[SingleInstance] private folder refused"), 1) << c.what;
        EXPECT_EQ(SingleInstanceName::serverName("0123abcd"), QString()) << c.what;
        EXPECT_EQ(modeOf(elsewhere.path()), 0705u) << c.what << ": the target is left alone";
    }
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    // Once the obstacle is gone the folder is made again, so a refusal is not remembered.
    EXPECT_EQ(SingleInstanceName::privateFolder(), folder);
}
