/*
 * Polls the owner's fetchers, nested ones included, until a pass finds none busy; an owner without
 * fetchers counts as settled.
 */
#include "FetchedLists.h"

#include "TestEnvironment.h"
#include "sources/DeviceListFetcher.h"

bool FetchedLists::settled(const QObject* owner, int timeoutMs)
{
    return TestEnvironment::waitFor([owner] {
        for (const DeviceListFetcher* list : owner->findChildren<DeviceListFetcher*>()) {
            if (list->isFetching())
                return false;
        }
        return true;
    }, timeoutMs);
}
