/*
 * Runs a PipeWire client core on a thread loop of its own: connect() builds the loop, the context
 * and the core in that order, and disconnect() takes them down in reverse. Callers hold a Locker
 * while they make requests and wait. The wait gives the lock up while it sleeps, so the core's
 * done and error events can change the shared state on the event thread and wake the caller to
 * look at it again.
 */
#include "capture/linux/PipeWireConnection.h"

#include <QDebug>

#include <pipewire/pipewire.h>
#include <spa/utils/result.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {
void initialiseOnce()
{
    // One flag serves every connection in the process; a second thread arriving here is held until
    // the first one's pw_init() has returned.
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}
}

PipeWireConnection::PipeWireConnection(const QString& threadName)
    : m_threadName(threadName)
{
}

PipeWireConnection::~PipeWireConnection()
{
    disconnect();
}

bool PipeWireConnection::connect(int fd, QString* error)
{
    initialiseOnce();
    m_loop = pw_thread_loop_new(m_threadName.toUtf8().constData(), nullptr);
    if (m_loop)
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
    // Checked left to right, so the loop is started only once both the loop and its context exist.
    if (!m_loop || !m_context || pw_thread_loop_start(m_loop) < 0) {
        *error = QStringLiteral("PipeWire 事件循环: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // PipeWire has not been handed the socket yet, so closing it still falls to this function.
        if (fd >= 0)
            ::close(fd);
        // Copes with a half-built state: a missing loop ends it at once, a missing context is
        // skipped.
        disconnect();
        return false;
    }
    // The event thread is already running. Holding the lock until the listener is added keeps it
    // from dispatching an event nobody hears.
    Locker lock(*this);
    // From here on the socket is PipeWire's, which closes it on failure as well.
    m_core = pw_context_connect_fd(m_context, fd, nullptr, 0);
    // The loop and context stay up on this path until disconnect() or the destructor takes them
    // down.
    if (!m_core) {
        *error = QStringLiteral("PipeWire 连接失败: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Static because PipeWire keeps a pointer to the table, which must outlive the listener.
    static const pw_core_events events = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = &PipeWireConnection::onCoreDone;
        e.error = &PipeWireConnection::onCoreError;
        return e;
    }();
    pw_core_add_listener(m_core, &m_coreListener, &events, this);
    m_listening = true;
    return true;
}

void PipeWireConnection::disconnect()
{
    if (!m_loop)
        return;
    {
        // The inner scope gives the lock back before the loop is stopped: stopping joins the event
        // thread, which may need the lock to finish.
        Locker lock(*this);
        if (m_listening) {
            spa_hook_remove(&m_coreListener);
            m_listening = false;
        }
        if (m_core) {
            pw_core_disconnect(m_core);
            m_core = nullptr;
        }
        m_lostHandler = nullptr;
    }
    pw_thread_loop_stop(m_loop);
    if (m_context) {
        pw_context_destroy(m_context);
        m_context = nullptr;
    }
    pw_thread_loop_destroy(m_loop);
    m_loop = nullptr;
}

bool PipeWireConnection::isEventThread() const
{
    return m_loop && pw_thread_loop_in_thread(m_loop);
}

bool PipeWireConnection::roundTrip(int timeoutMs)
{
    if (!m_core || m_lost)
        return false;
    // The lock is held from the request to the wait, so the answer cannot be handled in between
    // and missed.
    const int seq = pw_core_sync(m_core, PW_ID_CORE, 0);
    if (seq < 0)
        return false;
    return waitUntil([this, seq] { return m_lost || m_lastDoneSeq == seq; }, timeoutMs) && !m_lost;
}

bool PipeWireConnection::waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    return waitUntil(m_loop, predicate, timeoutMs);
}

bool PipeWireConnection::waitUntil(pw_thread_loop* loop, const std::function<bool()>& predicate, int timeoutMs)
{
    timespec deadline{};
    // The deadline is absolute, so wake-ups do not extend it: with 5000 ms, a wake after 3000 ms
    // leaves 2000 ms.
    pw_thread_loop_get_time(loop, &deadline, std::int64_t(timeoutMs) * SPA_NSEC_PER_MSEC);
    while (!predicate()) {
        // A non-zero result ends the wait; the predicate gets a last look, as it may have come
        // true just as time ran out.
        if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0)
            return predicate();
    }
    return true;
}

void PipeWireConnection::wake()
{
    pw_thread_loop_signal(m_loop, false);
}

void PipeWireConnection::setLostHandler(std::function<void(const QString&)> handler)
{
    m_lostHandler = std::move(handler);
}

void PipeWireConnection::onCoreDone(void* data, uint32_t id, int seq)
{
    auto* self = static_cast<PipeWireConnection*>(data);
    if (id != PW_ID_CORE)
        return;
    self->m_lastDoneSeq = seq;
    self->wake();
}

void PipeWireConnection::onCoreError(void* data, uint32_t id, int seq, int res, const char* message)
{
    Q_UNUSED(seq);
    auto* self = static_cast<PipeWireConnection*>(data);
    const QString text = QString::fromUtf8(message ? message : spa_strerror(res));
    // Only a broken pipe on the core itself counts as losing the connection; other errors are
    // logged and the connection goes on.
    if (id != PW_ID_CORE || res != -EPIPE) {
        qWarning().noquote() << QStringLiteral("[Screen][Wayland] PipeWire 报告错误 (id=%1): %2").arg(id).arg(text);
        return;
    }
    if (self->m_lost)
        return;
    // Set before the handler runs, so a repeated error returns above and the handler is not called
    // twice.
    self->m_lost = true;
    self->wake();
    if (self->m_lostHandler)
        self->m_lostHandler(text);
}

PipeWireConnection::Locker::Locker(PipeWireConnection& connection)
    : m_loop(connection.m_loop)
    , m_locked(m_loop && !pw_thread_loop_in_thread(m_loop))
{
    if (m_locked)
        pw_thread_loop_lock(m_loop);
}

PipeWireConnection::Locker::~Locker()
{
    if (m_locked)
        pw_thread_loop_unlock(m_loop);
}
