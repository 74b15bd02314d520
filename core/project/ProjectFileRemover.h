#pragma once

#include <QString>

// Deletes a project from the disk: its project file, its own assets folder and its
// thumbnail, and nothing else. A file that is not a project, and anything that a symbolic
// link would take outside the project's folder, is left alone.
class ProjectFileRemover
{
public:
    ProjectFileRemover() = delete;

    // True when the project file existed.
    static bool remove(const QString& filePath);
};
