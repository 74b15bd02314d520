#pragma once

#include <QString>

// The desktop's file manager over D-Bus (org.freedesktop.FileManager1).
class FileManagerBus
{
public:
    FileManagerBus() = delete;

    // Shows the file selected in its folder; false when no file manager answered.
    static bool showItem(const QString& path);
};
