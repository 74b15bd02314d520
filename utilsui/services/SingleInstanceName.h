#pragma once

#include <QString>

// The naming rule of the single-instance guard: a key names a lock file and the local server
// of the process that holds it. The shell's guard and the project-open probe both use it, so a
// probe finds the editor that holds a project.
class SingleInstanceName
{
public:
    SingleInstanceName() = delete;

    // The key used when none is given.
    static QString defaultKey(); // "Pendral.Korvanta.Lock"
    // The cleaned lock-file path of a key: an absolute key is the path itself; a relative one
    // is reduced to its file name in the per-user app data folder (temporary folder fallback).
    // Makes the folder when missing.
    static QString lockFilePath(const QString& key);
    // The local-server name: "Pendral_Korvanta_" + the first 16 hex digits of the SHA-1 of the
    // lock-file path, as a path in the user's runtime folder.
    static QString serverName(const QString& key);
    static QString serverNameForLockFile(const QString& cleanedLockFilePath);
};
