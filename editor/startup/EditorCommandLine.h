#pragma once

#include <QString>
#include <QStringList>

// The editor's command line: which project to open, where the recorder's record service is,
// and the debug flag. Parsing errors, help and version end the process the parser's way.
class EditorCommandLine
{
public:
    enum Status {
        Ok = 0,
        NoProject = 2,
        ProjectMissing = 3,
    };

    // Parses the application's arguments (QCoreApplication must exist).
    static EditorCommandLine parse(const QStringList& arguments);

    Status status() const { return m_status; }
    // As given: the trimmed --project value, or the first bare "*.korvanta" argument as it stands.
    QString projectPath() const { return m_projectPath; }
    QString serverAddress() const { return m_serverAddress; }
    bool debug() const { return m_debug; }
    // The single-instance key: the MD5 of the project path made canonical, the rule the
    // history window's probe follows, so a relative path or a link finds the same editor.
    QString instanceKey() const;

private:
    Status m_status = Ok;
    QString m_projectPath;
    QString m_serverAddress;
    bool m_debug = false;
};
