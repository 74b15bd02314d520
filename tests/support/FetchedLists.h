#pragma once

class QObject;

// The device lists that a catalog fetches on workers (DeviceListFetcher), found among the
// children of the object that owns it: a device manager or an engine.
namespace FetchedLists {
// Spins the event loop until none of them is fetching, so every list asked for so far has been
// handed back; false when that took longer than timeoutMs.
bool settled(const QObject* owner, int timeoutMs = 10000);
}
