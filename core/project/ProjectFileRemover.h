#pragma once

#include <QString>
#include <QStringList>

// Deletes a project from the disk: its project file, its own assets folder and its
// thumbnail, and nothing else. A file that is not a project, and anything that a symbolic
// link would take outside the project's folder, is left alone. The assets folder is the
// project's own only while no other project file beside it names the same session (a copied
// project file does), and the thumbnail only when it is an image inside that folder.
class ProjectFileRemover
{
public:
    ProjectFileRemover() = delete;

    // True when the project file existed. otherProjects are further project files that
    // may share the folder (the history's entries); the folder's own are looked at anyway.
    static bool remove(const QString& filePath, const QStringList& otherProjects = {});
};
