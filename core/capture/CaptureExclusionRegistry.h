#pragma once

#include <QSet>
#include <QtGlobal>

#include <functional>

// The process-wide set of X window ids that display captures leave out, with observers that
// hear of every change. Each id counts its registrations: it stays excluded until the last
// one is removed. Callable from any thread; observers run on the thread that made the change,
// after the lock is released, so they may call back into the registry.
class CaptureExclusionRegistry
{
public:
    CaptureExclusionRegistry() = delete;

    static void addWindow(quint32 windowId);
    static void removeWindow(quint32 windowId);
    static QSet<quint32> snapshot();
    // 0 for an empty callback; ids start at 1 and are never reused.
    static quint64 addObserver(std::function<void()> callback);
    static void removeObserver(quint64 observerId);
};
