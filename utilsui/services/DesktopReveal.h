#pragma once

#include <QString>

// Shows files and folders in the desktop's file manager.
class DesktopReveal
{
public:
    DesktopReveal() = delete;

    // The file selected in its folder through the file manager's D-Bus service, else its
    // folder opened; false when neither worked.
    static bool revealFile(const QString& path);
    // A folder opened by the desktop's handler; false for an empty path or a refusal.
    static bool openFolder(const QString& path);

private:
    // The file selected by the desktop's file manager; false when none answered.
    static bool showInFileManager(const QString& path);
};
