/*
 * Turns the process arguments into the project to open, the record service's address and the debug
 * flag, plus a status that main returns as its exit code when it is not Ok. The project comes from
 * its option or, failing that, from the first plain argument with the project ending, and must be
 * an existing file. The same path later gives the key that keeps a project to one process.
 */
#include "startup/EditorCommandLine.h"

#include "services/EditorLauncher.h"
#include "services/PublicFunc.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QFileInfo>

namespace {
// Serves as the option's default and again as the fallback for an address given as empty.
const QString kDefaultServer = QStringLiteral("local:recordservice");
}

EditorCommandLine EditorCommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Korvanta Editor"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption projectOption({QStringLiteral("p"), QStringLiteral("project")},
                                           QStringLiteral("Project file path to open"),
                                           QStringLiteral("path"));
    const QCommandLineOption serverOption({QStringLiteral("s"), QStringLiteral("server")},
                                          QStringLiteral("Record service server URL"),
                                          QStringLiteral("url"), kDefaultServer);
    const QCommandLineOption debugOption({QStringLiteral("d"), QStringLiteral("debug")},
                                         QStringLiteral("Enable debug mode"));
    const QCommandLineOption noExcludeOption(
        QStringLiteral("no-exclude-from-capture"),
        QStringLiteral("Disable exclude-from-capture so windows appear in screen recordings"));
    parser.addOption(projectOption);
    parser.addOption(serverOption);
    parser.addOption(debugOption);
    parser.addOption(noExcludeOption);
    // Handles help, version and unknown options by ending the process, so every accepted option
    // must be added before this.
    parser.process(arguments);

    EditorCommandLine result;
    result.m_debug = parser.isSet(debugOption);
    if (result.m_debug)
        qDebug() << "Debug mode enabled";

    // A value of blanks alone counts as not given and leads to the search below.
    result.m_projectPath = parser.value(projectOption).trimmed();
    result.m_serverAddress = parser.value(serverOption);

    if (result.m_projectPath.isEmpty()) {
        // The first match wins and case is ignored: with "notes.txt Demo.KORVANTA b.korvanta" the
        // project is Demo.KORVANTA. A path given by option is not held to this ending.
        for (const QString& argument : parser.positionalArguments()) {
            if (argument.endsWith(QStringLiteral(".korvanta"), Qt::CaseInsensitive)) {
                result.m_projectPath = argument;
                qDebug() << "Found .korvanta file in arguments:" << argument;
                break;
            }
        }
        if (result.m_projectPath.isEmpty()) {
            qWarning() << "No project file specified.";
            result.m_status = NoProject;
            return result;
        }
    }

    const QFileInfo info(result.m_projectPath);
    // A folder exists as well, so it needs its own test.
    if (!info.exists() || info.isDir()) {
        qWarning() << "Project file does not exist:" << result.m_projectPath;
        result.m_status = ProjectMissing;
        return result;
    }

    // The option's default applies only when the option is absent; an explicit empty value still
    // gets here.
    if (result.m_serverAddress.isEmpty())
        result.m_serverAddress = kDefaultServer;
    return result;
}

QString EditorCommandLine::instanceKey() const
{
    // Hashes the path as canonicalProjectPath returns it, not as typed, so spellings that it maps
    // to one path share one key.
    return PublicFunc::getMd5Hash(EditorLauncher::canonicalProjectPath(m_projectPath));
}
