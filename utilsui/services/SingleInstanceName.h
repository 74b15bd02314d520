#pragma once

#include <QString>
#include <QUrl>

class QLocalServer;

// The naming rule of the single-instance guard: a key names a lock file and the local server
// of the process that holds it. The shell's guard and the project-open probe both use it, so a
// probe finds the editor that holds a project. Every socket lives in a folder only this user
// can enter, and its path fits a local address.
class SingleInstanceName
{
public:
    SingleInstanceName() = delete;

    // The longest path a local socket address holds (the terminating zero excluded).
    static constexpr int kMaxSocketPathBytes = 107;

    // The key used when none is given.
    static QString defaultKey(); // "Pendral.Korvanta.Lock"
    // The cleaned lock-file path of a key: an absolute key is the path itself; a relative one
    // is reduced to its file name in the per-user app data folder (private folder fallback;
    // empty when that is refused). Makes the folder when missing.
    static QString lockFilePath(const QString& key);
    // The local-server name: the first 16 hex digits of the SHA-1 of the lock-file path, as a
    // path in a folder of this user (socketPath).
    static QString serverName(const QString& key);
    static QString serverNameForLockFile(const QString& cleanedLockFilePath);
    // A short socket name as a path in the user's runtime folder (XDG_RUNTIME_DIR), or in
    // privateFolder() when there is none or the path would not fit a local address; empty when
    // the private folder is refused.
    static QString socketPath(const QString& name);
    // "<user cache folder>/korvanta-run", mode 0700, made when missing: the stand-in for the
    // runtime folder, never the temporary folder that all users share. Empty, with a warning,
    // when that path is a link or not a folder owned by this user.
    static QString privateFolder();
    // A "local:" address with a bare name (as "local:recordservice") resolved to socketPath(),
    // so both ends meet at the same per-user path; other addresses unchanged.
    static QUrl resolveLocalAddress(const QUrl& address);
    // Only this user may connect to the server.
    static void restrictToUser(QLocalServer& server);
    // The same for a socket that a library made without that option (mode 0600 after listen).
    static bool restrictSocketToUser(const QString& socketPath);
};
