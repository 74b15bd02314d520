/*
 * Reduces a project path to one canonical spelling and uses it twice: as the editor's command-line
 * argument and, hashed, as the name of the local socket to probe. Launching goes ahead only when
 * that probe finds no listener, so a project normally gets one editor.
 */
#include "services/EditorLauncher.h"

#include "services/PublicFunc.h"
#include "services/SingleInstanceName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QtDebug>

QString EditorLauncher::canonicalProjectPath(const QString& projectPath)
{
    const QFileInfo info(projectPath);
    // canonicalFilePath() returns an empty string for a missing file, hence the other branch.
    // Without one spelling, a link and its target would hash to different names.
    const QString path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString EditorLauncher::editorPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KorvantaEditUI");
}

bool EditorLauncher::launchEditor(const QString& projectPath, const QString& serverUrl, bool debug)
{
    const QString path = canonicalProjectPath(projectPath);
    const QString editor = editorPath();
    if (!QFileInfo::exists(editor)) {
        qWarning() << "[QmlHelper] Editor not found:" << editor;
        return false;
    }
    // Counts as success: the running editor keeps its own server address and debug setting, and
    // the ones passed here are dropped.
    if (isProjectEditing(path)) {
        qDebug() << "[QmlHelper] Editor already running for project, skipping launch:" << path;
        return true;
    }
    QStringList arguments{QStringLiteral("--project"), path, QStringLiteral("--server"), serverUrl};
    if (debug)
        arguments.append(QStringLiteral("--debug"));
    qint64 pid = 0;
    if (!QProcess::startDetached(editor, arguments, QString(), &pid)) {
        qWarning() << "[QmlHelper] Failed to start editor";
        return false;
    }
    qDebug() << "[QmlHelper] Editor launched (detached), path:" << path << "PID:" << pid;
    return true;
}

bool EditorLauncher::isProjectEditing(const QString& projectPath)
{
    const QString path = canonicalProjectPath(projectPath);
    const QString key = PublicFunc::getMd5Hash(path);
    QLocalSocket socket;
    socket.connectToServer(SingleInstanceName::serverName(key), QIODevice::ReadWrite);
    // Blocks the caller for up to half a second; no answer by then counts as not being edited.
    if (!socket.waitForConnected(500))
        return false;
    socket.disconnectFromServer();
    return true;
}
