#pragma once

#include <QString>

// Starts the editor program on a project and tells whether an editor already holds one. The
// editor listens under the single-instance name of its project's MD5, so a probe finds it.
class EditorLauncher
{
public:
    EditorLauncher() = delete;

    // Symbolic links and "."/".." resolved for an existing file, else made absolute; cleaned.
    static QString canonicalProjectPath(const QString& projectPath);
    // The editor beside the running program.
    static QString editorPath();
    static bool launchEditor(const QString& projectPath, const QString& serverUrl, bool debug);
    static bool isProjectEditing(const QString& projectPath);
};
