#include "DefaultFolderLocation.h"

#include <gtest/gtest.h>

TEST(DefaultFolderLocation, LargestWritableLocalVolumeElseVideos)
{
    using V = DefaultFolderLocation::Volume;
    const auto volume = [](const char* root, qint64 size, const char* type = "ext4") {
        V v;
        v.rootPath = QString::fromLatin1(root);
        v.bytesTotal = size;
        v.valid = true;
        v.ready = true;
        v.fileSystemType = type;
        return v;
    };
    V readOnly = volume("/ro", 900);
    readOnly.readOnly = true;
    V notReady = volume("/nr", 900);
    notReady.ready = false;
    struct Case {
        const char* what;
        QList<V> volumes;
        QString want;
    };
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
        const QString chosen = DefaultFolderLocation::choose(
            c.volumes, QStringLiteral("/fallback/Korvanta"),
            [](const QString& folder) { return !folder.startsWith(QLatin1String("/locked")); });
        EXPECT_EQ(chosen, c.want) << c.what;
    }
    EXPECT_FALSE(DefaultFolderLocation::choose().isEmpty());
}
