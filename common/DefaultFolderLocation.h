#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Chooses the default folder of recordings and of the history file: "Korvanta" on the largest
// volume that the user can write, that keeps its content across restarts and that is not a
// network share; else "Korvanta" in the user's videos. Both libraries ask this one rule.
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
    // The rule itself, over given volumes; writable tells whether the user may write a folder.
    static QString choose(const QList<Volume>& volumes, const QString& fallback,
                          const std::function<bool(const QString&)>& writable);
    static bool isNetworkFileSystem(const QByteArray& type);
    // Kept in memory only, lost at the next start.
    static bool isVolatileFileSystem(const QByteArray& type);
};
