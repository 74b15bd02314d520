/*
 * Registers itself as the handler of file addresses, through its slot's name, until destroyed.
 */
#include "OpenedUrls.h"

#include <QDesktopServices>

OpenedUrls::OpenedUrls()
{
    QDesktopServices::setUrlHandler("file", this, "open");
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler("file");
}

void OpenedUrls::open(const QUrl& url)
{
    urls.append(url);
}
