// The one place that chooses the platform code behind the services.
#include "services/DesktopReveal.h"
#include "services/MachineFacts.h"
#include "services/linux/FileManagerBus.h"
#include "services/linux/SystemFacts.h"

MachineFacts MachineFacts::read(const QString& root)
{
    return SystemFacts::read(root);
}

bool DesktopReveal::showInFileManager(const QString& path)
{
    return FileManagerBus::showItem(path);
}
