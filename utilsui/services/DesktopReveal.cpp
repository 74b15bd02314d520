/*
 * Tries to select the file first and falls back to opening its folder, whose path is made
 * absolute.
 */
#include "services/DesktopReveal.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool DesktopReveal::revealFile(const QString& path)
{
    if (showInFileManager(path))
        return true;
    return openFolder(QFileInfo(path).absolutePath());
}

bool DesktopReveal::openFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
