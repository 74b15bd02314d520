/*
 * Keeps a registration count per window id and a list of callbacks in one process-wide state
 * behind a mutex. When an id enters or leaves the set, the callbacks are copied under the lock and
 * called after it is released. They receive no arguments; snapshot() gives the set as it stands
 * when asked.
 */
#include "capture/CaptureExclusionRegistry.h"

#include <QHash>
#include <QList>
#include <QMap>

#include <mutex>

namespace {
struct RegistryState
{
    std::mutex mutex;
    QHash<quint32, int> registrations;
    QMap<quint64, std::function<void()>> observers;
    quint64 nextObserverId = 1;
};

RegistryState& state()
{
    static RegistryState instance;
    return instance;
}

void notify(const QList<std::function<void()>>& callbacks)
{
    for (const auto& callback : callbacks)
        callback();
}
}

void CaptureExclusionRegistry::addWindow(quint32 windowId)
{
    if (windowId == 0)
        return;
    RegistryState& s = state();
    QList<std::function<void()>> callbacks;
    {
        std::lock_guard lock(s.mutex);
        // operator[] creates a missing count as 0, so the first add reads 0, stores 1 and goes on
        // to notify; a second reads 1, stores 2 and returns.
        if (s.registrations[windowId]++ > 0)
            return;
        callbacks = s.observers.values();
    }
    notify(callbacks);
}

void CaptureExclusionRegistry::removeWindow(quint32 windowId)
{
    if (windowId == 0)
        return;
    RegistryState& s = state();
    QList<std::function<void()>> callbacks;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.registrations.find(windowId);
        if (it == s.registrations.end())
            return;
        // From a count of 2 this leaves 1 and the id stays; the next removal reaches 0, erases the
        // entry and notifies.
        if (--it.value() > 0)
            return;
        s.registrations.erase(it);
        callbacks = s.observers.values();
    }
    notify(callbacks);
}

QSet<quint32> CaptureExclusionRegistry::snapshot()
{
    RegistryState& s = state();
    std::lock_guard lock(s.mutex);
    QSet<quint32> ids;
    ids.reserve(s.registrations.size());
    for (auto it = s.registrations.cbegin(); it != s.registrations.cend(); ++it)
        ids.insert(it.key());
    return ids;
}

quint64 CaptureExclusionRegistry::addObserver(std::function<void()> callback)
{
    if (!callback)
        return 0;
    RegistryState& s = state();
    std::lock_guard lock(s.mutex);
    const quint64 id = s.nextObserverId++;
    s.observers.insert(id, std::move(callback));
    return id;
}

// A callback already copied by a change in progress can still run after this returns.
void CaptureExclusionRegistry::removeObserver(quint64 observerId)
{
    if (observerId == 0)
        return;
    RegistryState& s = state();
    std::lock_guard lock(s.mutex);
    s.observers.remove(observerId);
}
