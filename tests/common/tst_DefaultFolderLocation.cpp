/*
 * Checks which folder DefaultFolderLocation::choose() picks. The first test feeds it invented
 * volumes and a made-up writability check; the second uses real folders in a temporary directory
 * with isPrivateFolder() as the check. Both run a table of cases whose label is printed on
 * failure.
 */
#include "DefaultFolderLocation.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(DefaultFolderLocation, LargestWritableLocalVolumeElseVideos)
{
    using V = DefaultFolderLocation::Volume;
    // A volume that is fit for use by default, so a case changes only the property it is about.
    const auto volume = [](const char* root, qint64 size, const char* type = "ext4") {
        V v;
        v.rootPath = QString::fromLatin1(root);
        v.bytesTotal = size;
        v.valid = true;
        v.ready = true;
        v.fileSystemType = type;
        return v;
    };
    // Both are larger than the "/" volume of 100 they are listed with, so they would win if they
    // were not skipped.
    V readOnly = volume("/ro", 900);
    readOnly.readOnly = true;
    V notReady = volume("/nr", 900);
    notReady.ready = false;
    struct Case {
        const char* what;
        QList<V> volumes;
        QString want;
    };
    // In the cases about skipping, the unfit volume is the largest, so size alone would give the
    // wrong folder. The root case also checks that joining gives "/Korvanta" and not a double
    // slash.
    const Case cases[] = {
        {"largest wins", {volume("/", 100), volume("/data", 500), volume("/home", 300)}, "/data/Korvanta"},
        {"first of equals stays", {volume("/a", 500), volume("/b", 500)}, "/a/Korvanta"},
        {"the root folder", {volume("/", 100)}, "/Korvanta"},
        {"read-only and unready skipped", {volume("/", 100), readOnly, notReady}, "/Korvanta"},
        {"network shares skipped",
         {volume("/", 100), volume("/nfs", 900, "nfs4"), volume("/smb", 900, "cifs"), volume("/ssh", 900, "fuse.sshfs")},
         "/Korvanta"},
        {"memory-only skipped", {volume("/", 100), volume("/tmp", 900, "tmpfs")}, "/Korvanta"},
        {"unwritable skipped", {volume("/locked", 900), volume("/home", 200)}, "/home/Korvanta"},
        {"nothing usable", {volume("/locked", 900)}, "/fallback/Korvanta"},
    };
    for (const Case& c : cases) {
        // The check is handed the candidate folder, not the volume, and refuses whatever lies
        // under /locked. With that as the only volume, the fallback must come back unchanged.
        const QString chosen = DefaultFolderLocation::choose(
            c.volumes, QStringLiteral("/fallback/Korvanta"),
            [](const QString& folder) { return !folder.startsWith(QLatin1String("/locked")); });
        EXPECT_EQ(chosen, c.want) << c.what;
    }
    // Without arguments the real machine decides, so nothing more than a non-empty path can be
    // expected.
    EXPECT_FALSE(DefaultFolderLocation::choose().isEmpty());
}

// A shared data disk (mode 1777) on which the folder may already be someone else's.
TEST(DefaultFolderLocation, OnASharedVolumeOnlyAFolderOfTheUsersOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fallback = dir.filePath(QStringLiteral("home/Videos/Korvanta"));
    // The mode is set by chmod because the umask would trim the one given by mkpath. EXPECT is
    // used since ASSERT cannot stand in a lambda that returns a value.
    const auto sharedVolume = [&dir](const QString& name) {
        DefaultFolderLocation::Volume v;
        v.rootPath = dir.filePath(name);
        v.bytesTotal = 1000;
        v.valid = v.ready = true;
        v.fileSystemType = "ext4";
        EXPECT_TRUE(QDir().mkpath(v.rootPath));
        EXPECT_EQ(::chmod(QFile::encodeName(v.rootPath).constData(), 01777), 0);
        return v;
    };
    // lstat looks at the entry itself and does not follow a link. A missing path gives -1, which
    // equals no real mode.
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const QString otherDir = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(otherDir));
    // prepare() puts something at the folder's path before the choice is made; chosen says whether
    // that folder may still be used.
    const struct {
        const char* what;
        std::function<void(const QString& folder)> prepare;
        bool chosen;
    } cases[] = {
        {"not there yet: made user-only", [](const QString&) {}, true},
        {"the user's own, closed", [](const QString& f) { QDir().mkpath(f); ::chmod(QFile::encodeName(f).constData(), 0755); },
         true},
        {"another user's",
         [](const QString& f) {
             // Mode 0700 is otherwise acceptable, which leaves the owner as the only reason to
             // refuse this folder.
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0700);
             // The new owner must differ from the running user, so 65533 is used when the test
             // itself runs as 65534. Giving a folder away needs the right to change owners;
             // without it this assertion fails.
             ASSERT_EQ(::chown(QFile::encodeName(f).constData(), ::geteuid() == 65534 ? 65533 : 65534, 65534), 0);
         },
         false},
        {"open to everyone", [](const QString& f) { QDir().mkpath(f); ::chmod(QFile::encodeName(f).constData(), 0777); },
         false},
        {"a link", [otherDir](const QString& f) { QFile::link(otherDir, f); }, false},
        {"a file", [](const QString& f) { TestEnvironment::writeFile(f, "x"); }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a volume of its own, shared1, shared2 and so on, so nothing left by one
        // case is found by the next.
        const DefaultFolderLocation::Volume volume = sharedVolume(QStringLiteral("shared%1").arg(++n));
        const QString folder = volume.rootPath + QStringLiteral("/Korvanta");
        c.prepare(folder);
        // With a single volume on offer, the result is either its folder or the fallback.
        const QString got = DefaultFolderLocation::choose({volume}, fallback, &DefaultFolderLocation::isPrivateFolder);
        EXPECT_EQ(got, c.chosen ? folder : fallback);
        // Only in the first case did the test not create the folder itself, so its mode shows how
        // choose() and its check made it.
        if (n == 1)
            EXPECT_EQ(mode(folder), 0700);
    }
}
