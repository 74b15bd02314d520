#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Chooses the default folder of recordings and of the history file: "Korvanta" on the largest
// volume that the user can write, that keeps its content across restarts and that is not a
// network share; else "Korvanta" in the user's videos. Both libraries ask this one rule.
// On a volume others may write too (a shared data disk of mode 1777), the folder is the
// user's only when the user owns it and no one else can write it: another user who made it
// first could plant links in it (the history file aimed at any file of the user's).
class DefaultFolderLocation
{
public:
    struct Volume {
        QString rootPath;
        qint64 bytesTotal = 0;
        bool valid = false;
        bool ready = false;
        bool readOnly = false;
        QByteArray fileSystemType;
    };

    DefaultFolderLocation() = delete;

    static QString choose();
    // The rule itself, over given volumes, largest first; usable tells whether a volume's
    // folder may be the user's (it may make the folder).
    static QString choose(const QList<Volume>& volumes, const QString& fallback,
                          const std::function<bool(const QString&)>& usable);
    // An existing folder (not a link) that this user owns and only this user can write; or,
    // where none exists yet, one this user may make: made at once, user-only, when others
    // could make it first.
    static bool isPrivateFolder(const QString& folder);
    static bool isNetworkFileSystem(const QByteArray& type);
    // Kept in memory only, lost at the next start.
    static bool isVolatileFileSystem(const QByteArray& type);
};
