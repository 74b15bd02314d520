/*
 * Runs one client context on its own threaded main loop and turns the library's callbacks into
 * calls that block with a timeout. connect() builds the loop and context, then sleeps until
 * contextStateCallback() reports the outcome from the event thread; await() does the same for a
 * single operation. Waiters sleep without the loop's lock, because the event thread needs it to
 * deliver their answer. m_setupMutex covers making and freeing the loop, the loop's lock covers
 * the callback state, and where both are taken the mutex comes first.
 */
#include "capture/linux/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include <utility>

PulseConnection::PulseConnection(const QString& threadName)
    : m_threadName(threadName)
{
}

PulseConnection::~PulseConnection()
{
    disconnect();
}

bool PulseConnection::connect(int timeoutMs, QString* error)
{
    // The reason has to be fetched before this runs, since disconnect() frees the context that
    // lastError() reads.
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        disconnect();
        return false;
    };
    const QString setUpError = setUp();
    if (!setUpError.isEmpty())
        return fail(setUpError);

    // m_setupMutex is free again here, so interrupt() can get in during the wait and end it early.
    const std::optional<bool> ready = m_ready.waitFor(timeoutMs);
    if (!ready)
        return fail(QStringLiteral("timeout"));
    if (!*ready) {
        QString reason;
        {
            Locker lock(*this);
            reason = lastError();
        }
        return fail(reason);
    }
    return true;
}

// A failure part way leaves what was made in the members; connect() then calls disconnect(), which
// copes with a missing context or a loop that never started. m_interrupted is not cleared again,
// so an interrupted object cannot connect later.
QString PulseConnection::setUp()
{
    std::lock_guard guard(m_setupMutex);
    if (m_mainloop)
        return QStringLiteral("already connected");
    if (m_interrupted)
        return QStringLiteral("interrupted");

    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop)
        return QStringLiteral("cannot create the event loop");
    // Thread names are limited to 15 bytes; keep the distinctive tail.
    QByteArray shortName = m_threadName.toUtf8();
    // "com.korvanta.audio.list" has 23 bytes and becomes "anta.audio.list".
    if (shortName.size() > 15)
        shortName = shortName.right(15);
    pa_threaded_mainloop_set_name(m_mainloop, shortName.constData());

    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "Korvanta");
    if (!m_context)
        return QStringLiteral("cannot create the server context");
    // The callback is set before connecting so that no state change is missed. The thread starts
    // last, so the context can be used here without the loop's lock.
    pa_context_set_state_callback(m_context, &PulseConnection::contextStateCallback, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return lastError();
    if (pa_threaded_mainloop_start(m_mainloop) < 0)
        return QStringLiteral("cannot start the event loop");
    return QString();
}

void PulseConnection::disconnect()
{
    std::lock_guard guard(m_setupMutex);
    if (!m_mainloop)
        return;
    Q_ASSERT(!isEventThread());
    if (m_context) {
        pa_threaded_mainloop_lock(m_mainloop);
        // Without the callback, the disconnect below no longer reaches contextStateCallback(), so
        // no loss is reported and the wakers must be run by hand.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        m_lostHandler = nullptr;
        pa_context_disconnect(m_context);
        runEndWakers();
        // Joining the event thread with the lock held would hang, because that thread needs the
        // lock to leave its loop.
        pa_threaded_mainloop_unlock(m_mainloop);
    }
    // Joins the event thread (a no-op when it never started); nothing runs after this.
    pa_threaded_mainloop_stop(m_mainloop);
    // The context uses the loop's interface, so it goes first. The kept states go last, when no
    // callback can still use a raw pointer to them.
    if (m_context) {
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_free(m_mainloop);
    m_mainloop = nullptr;
    m_endWakers.clear();
    m_keepAlive.clear();
}

void PulseConnection::interrupt()
{
    std::lock_guard guard(m_setupMutex);
    m_interrupted = true;
    if (!m_mainloop || !m_context)
        return;
    Q_ASSERT(!isEventThread());
    // The state callbacks of the context and its streams run within, waking their waiters;
    // the connection is ended on purpose, so it is not reported lost.
    pa_threaded_mainloop_lock(m_mainloop);
    m_lostHandler = nullptr;
    // The state callback is still set here, unlike in disconnect(), so the change to TERMINATED
    // sets m_ready to false and releases a waiting connect().
    pa_context_disconnect(m_context);
    // Finds an empty list when the callback has already run them.
    runEndWakers();
    pa_threaded_mainloop_unlock(m_mainloop);
}

bool PulseConnection::isReady() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

pa_mainloop_api* PulseConnection::api() const
{
    return m_mainloop ? pa_threaded_mainloop_get_api(m_mainloop) : nullptr;
}

bool PulseConnection::isEventThread() const
{
    return m_mainloop && pa_threaded_mainloop_in_thread(m_mainloop);
}

QString PulseConnection::lastError() const
{
    if (!m_context)
        return QStringLiteral("not connected");
    return QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
}

// Not for the event thread: the wait would block the very loop that has to deliver the answer.
bool PulseConnection::await(
    const std::function<pa_operation*(SuccessCallback callback, void* userdata)>& start,
    int timeoutMs, QString* error)
{
    auto answer = std::make_shared<AsyncResult<bool>>();
    {
        Locker lock(*this);
        if (!m_context) {
            if (error)
                *error = QStringLiteral("not connected");
            return false;
        }
        // The waiter may time out before the answer comes, so the raw pointer handed to the
        // library needs an owner that outlives this call. Each call adds one state, held until
        // disconnect().
        AsyncResult<bool>* result = keepAlive(answer);
        pa_operation* operation = start(
            [](pa_context*, int success, void* userdata) {
                static_cast<AsyncResult<bool>*>(userdata)->set(success != 0);
            },
            result);
        if (!operation) {
            if (error)
                *error = lastError();
            return false;
        }
        // Gives up this reference without cancelling; the context keeps its own until the
        // operation is done.
        pa_operation_unref(operation);
        // An operation the ending connection cancels never answers.
        wakeOnEnd([answer] { answer->set(false); });
    }
    const std::optional<bool> ok = answer->waitFor(timeoutMs);
    if (ok && *ok)
        return true;
    if (error) {
        Locker lock(*this);
        *error = ok ? lastError() : QStringLiteral("timeout");
    }
    return false;
}

void PulseConnection::setLostHandler(std::function<void(const QString&)> handler)
{
    m_lostHandler = std::move(handler);
}

void PulseConnection::wakeOnEnd(std::function<void()> wake)
{
    if (m_ended)
        wake();
    else
        m_endWakers.push_back(std::move(wake));
}

void PulseConnection::runEndWakers()
{
    m_ended = true;
    // The list is emptied and m_ended set before any wake runs, so a wake that calls wakeOnEnd()
    // runs its new one at once instead of changing the list being walked.
    const std::vector<std::function<void()>> wakers = std::exchange(m_endWakers, {});
    for (const std::function<void()>& wake : wakers)
        wake();
}

void PulseConnection::contextStateCallback(pa_context* context, void* userdata)
{
    auto* self = static_cast<PulseConnection*>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        self->m_wasReady = true;
        self->m_ready.set(true);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->m_ready.set(false);
        self->runEndWakers();
        if (self->m_wasReady && self->m_lostHandler) {
            // A failure before READY is left to connect() to report. Taking the handler out first
            // lets it run once at most and keeps it alive during the call.
            const auto handler = std::exchange(self->m_lostHandler, nullptr);
            handler(self->lastError());
        }
        break;
    default:
        break;
    }
}

// Whether to lock is decided once and remembered, so the destructor undoes just what was done
// here. m_locked reads m_mainloop, so the members must stay declared in that order. Without a loop
// nothing is locked.
PulseConnection::Locker::Locker(PulseConnection& connection)
    : m_mainloop(connection.m_mainloop)
    , m_locked(m_mainloop && !pa_threaded_mainloop_in_thread(m_mainloop))
{
    if (m_locked)
        pa_threaded_mainloop_lock(m_mainloop);
}

PulseConnection::Locker::~Locker()
{
    if (m_locked)
        pa_threaded_mainloop_unlock(m_mainloop);
}
