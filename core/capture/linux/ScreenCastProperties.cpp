/*
 * Holds one cached answer about the ScreenCast portal for the whole process and refreshes it over
 * the bus. A caller that needs a read starts it under the cache's lock; the work is posted to the
 * bus, and its result comes back through take(), which stores it and wakes the waiters. A change
 * of the portal's owner empties the cache and raises the generation, so an answer from the former
 * owner is not stored. current() returns what is there, while await() loops until a read has
 * settled or the deadline passes.
 */
#include "capture/linux/ScreenCastProperties.h"

#include "capture/linux/PortalBus.h"
#include "capture/linux/PortalNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QElapsedTimer>
#include <QVariantMap>

#include <condition_variable>
#include <mutex>

namespace {
constexpr int kRetryAfterMs = 2000;
constexpr int kReadTimeoutMs = 10000;

// The mutex guards all the other fields, and changed is signalled after reading goes back to
// false. watching is set once and stays set, so later reads do not add another owner watcher.
struct Cache
{
    std::mutex mutex;
    std::condition_variable changed;
    ScreenCastProperties properties;
    bool reading = false;
    bool watching = false;
    quint64 generation = 0; // a read begun before the owner changed is dropped
    QElapsedTimer failedAt;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// A property that is missing or not a uint32 counts as 0, which the users of these masks take as
// "not offered".
quint32 unsignedValue(const QVariantMap& values, const char* name)
{
    const QVariant value = values.value(QLatin1String(name));
    return value.typeId() == QMetaType::UInt ? value.toUInt() : 0;
}

void take(quint64 generation, const ScreenCastProperties& read)
{
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        // A read begun at generation 3 that ends after an owner change (now 4) is dropped whole.
        // Even reading must stay untouched, since it may already belong to a newer read.
        if (generation != c.generation)
            return;
        c.reading = false;
        c.properties = read;
        if (read.state == ScreenCastProperties::State::Unreachable)
            c.failedAt.start();
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    c.changed.notify_all();
    if (read.state == ScreenCastProperties::State::Known) {
        qInfo() << "[Screen][Wayland] ScreenCast 门户: version=" << read.version << "sourceTypes=" << read.sourceTypes
                << "cursorModes=" << read.cursorModes;
    } else {
        qWarning() << "[Screen][Wayland] 无法读取 ScreenCast 门户:" << read.error;
    }
}

// Forgets what was read when another process takes the portal's name (or none has it).
void watchOwner(PortalBus& bus, QDBusConnection& connection)
{
    auto* watcher = new QDBusServiceWatcher(PortalNames::service(), connection, QDBusServiceWatcher::WatchForOwnerChange,
                                            bus.context());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, bus.context(), [] {
        Cache& c = cache();
        {
            std::lock_guard lock(c.mutex);
            ++c.generation;
            // The read under way no longer counts. Clearing the flag lets a new one begin and ends
            // the wait in await(), whose condition is that nothing is being read.
            c.reading = false;
            c.properties = ScreenCastProperties();
        }
        c.changed.notify_all();
    });
}

// Begins a read; called with the cache's lock held.
void beginRead(Cache& c)
{
    const std::shared_ptr<PortalBus> bus = PortalBus::shared();
    if (!bus) {
        // reading stays false on this path, which is how await() sees that no answer will come.
        c.properties.state = ScreenCastProperties::State::Unreachable;
        c.properties.error = QStringLiteral("no application");
        c.failedAt.start();
        return;
    }
    c.reading = true;
    const bool watch = !c.watching;
    c.watching = true;
    const quint64 generation = c.generation;
    // The posted work must not run inside this call: take() locks the mutex that the caller of
    // beginRead() still holds.
    bus->post([bus, watch, generation](QDBusConnection& connection) {
        // The owner is watched before the properties are asked for, so a change during the read
        // raises the generation and its answer is dropped.
        if (watch)
            watchOwner(*bus, connection);
        if (!connection.isConnected()) {
            ScreenCastProperties failed;
            failed.state = ScreenCastProperties::State::Unreachable;
            failed.error = connection.lastError().message();
            take(generation, failed);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(PortalNames::service(), PortalNames::desktopPath(),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call.setArguments({PortalNames::screenCastInterface()});
        auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, kReadTimeoutMs), bus->context());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, bus->context(),
                         [generation](QDBusPendingCallWatcher* finished) {
                             // Deleted later, not now, because this runs within the watcher's own
                             // signal.
                             finished->deleteLater();
                             const QDBusPendingReply<QVariantMap> reply = *finished;
                             ScreenCastProperties read;
                             if (reply.isError()) {
                                 read.state = ScreenCastProperties::State::Unreachable;
                                 read.error = reply.error().name() + QStringLiteral(": ") + reply.error().message();
                             } else {
                                 const QVariantMap values = reply.value();
                                 read.state = ScreenCastProperties::State::Known;
                                 read.sourceTypes = unsignedValue(values, "AvailableSourceTypes");
                                 read.cursorModes = unsignedValue(values, "AvailableCursorModes");
                                 read.version = unsignedValue(values, "version");
                             }
                             take(generation, read);
                         });
    });
}

bool wantsRead(const Cache& c)
{
    if (c.reading)
        return false;
    switch (c.properties.state) {
    case ScreenCastProperties::State::Unknown:
        return true;
    case ScreenCastProperties::State::Unreachable:
        // Keeps frequent calls of current() from asking a missing portal each time: 500 ms after a
        // failure the kept error is returned, after 2500 ms a new read begins.
        return !c.failedAt.isValid() || c.failedAt.hasExpired(kRetryAfterMs);
    case ScreenCastProperties::State::Known:
        break;
    }
    return false;
}
}

ScreenCastProperties ScreenCastProperties::current()
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (wantsRead(c))
        beginRead(c);
    return c.properties;
}

ScreenCastProperties ScreenCastProperties::await(std::chrono::steady_clock::time_point deadline)
{
    Cache& c = cache();
    std::unique_lock lock(c.mutex);
    // A start asks afresh after a failure: the portal may have come up since. A read dropped
    // because the owner changed is begun again.
    bool begun = false;
    // With a kept failure, begun is still false, so a read starts at once without the two second
    // pause; if that one fails too, the loop ends with its error. After an owner change the state
    // is Unknown, so the loop reads again however often that happens, until the deadline.
    while (c.properties.state != State::Known || c.reading) {
        if (!c.reading) {
            if (begun && c.properties.state == State::Unreachable)
                break;
            beginRead(c);
            begun = true;
            if (!c.reading)
                break;
        }
        // The wait releases the mutex, which take() needs to store the result.
        if (!c.changed.wait_until(lock, deadline, [&c] { return !c.reading; })) {
            // Only this caller's copy says timeout. The cache is left alone and the read goes on,
            // so a late answer still serves the next caller.
            ScreenCastProperties late = c.properties;
            late.state = State::Unreachable;
            late.error = QStringLiteral("timeout");
            return late;
        }
    }
    return c.properties;
}
