/*
 * Listens to the PipeWire profiler to learn how long a cycle lasts for the nodes in the graph.
 * start() connects, finds the profiler among the server's globals and subscribes to it; from then
 * on the event thread fills two maps, serial to node id and node id to cycle length, which
 * cycleUsec() joins. The maps are guarded by m_mutex, so a lookup does not need the loop's lock,
 * while the waits in start() rest on that lock and on signals from the callbacks. stop() takes
 * everything down and resets the state, so start() can be called again.
 */
#include "capture/linux/PipeWireGraphCycles.h"

#include <pipewire/extensions/profiler.h>
#include <pipewire/impl-module.h>
#include <pipewire/pipewire.h>
#include <spa/param/profiler.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>
#include <spa/utils/dict.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Upper limit for the wait for a first profile in start(); running out of it is not a failure.
constexpr int kFirstReportMs = 200;

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// The node id of a driver or follower block.
std::optional<std::uint32_t> blockNode(const spa_pod* block)
{
    // The struct opens with the id and the name; what follows is left unread. A negative id is
    // refused before the cast could turn it into a large unsigned one.
    std::int32_t id = 0;
    const char* name = nullptr;
    if (spa_pod_parse_struct(block, SPA_POD_Int(&id), SPA_POD_String(&name), nullptr) < 0 || id < 0)
        return std::nullopt;
    return std::uint32_t(id);
}

// The length of a driver's cycle, in microseconds.
std::optional<qint64> clockCycleUsec(const spa_pod* clock)
{
    std::int32_t flags = 0, id = 0;
    const char* name = nullptr;
    std::int64_t nsec = 0, position = 0, duration = 0;
    spa_fraction rate{0, 0};
    // Struct fields are read in order, so those before the rate and the duration have to be parsed
    // although their values are not used.
    if (spa_pod_parse_struct(clock, SPA_POD_Int(&flags), SPA_POD_Int(&id), SPA_POD_String(&name), SPA_POD_Long(&nsec),
                             SPA_POD_Fraction(&rate), SPA_POD_Long(&position), SPA_POD_Long(&duration), nullptr)
            < 0
        || rate.denom == 0 || duration <= 0)
        return std::nullopt;
    // The rate is the length of one tick in seconds, as a fraction: 1024 ticks at 1/48000 give
    // 1024 * 1000000 / 48000 = 21333 us. Multiplying first keeps the precision that dividing first
    // would lose; the remainder is cut off.
    return duration * qint64(rate.num) * 1000000 / qint64(rate.denom);
}

} // namespace

PipeWireGraphCycles::~PipeWireGraphCycles()
{
    stop();
}

bool PipeWireGraphCycles::start(int timeoutMs)
{
    // A second start() is refused and leaves the running one untouched.
    if (m_loop)
        return false;
    initialiseOnce();
    m_loop = pw_thread_loop_new("pw-cycles", nullptr);
    if (m_loop)
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
    // The profiler's client side comes with its module.
    if (!m_context || !pw_context_load_module(m_context, PW_EXTENSION_MODULE_PROFILER, nullptr, nullptr)
        || pw_thread_loop_start(m_loop) < 0) {
        // Works on whatever was built so far: without a loop it returns at once, without a context
        // it skips that step.
        stop();
        return false;
    }
    // The outcome is kept in a flag instead of returned from inside the block, so that the lock is
    // released before stop() joins the event thread.
    bool following = false;
    {
        pw_thread_loop_lock(m_loop);
        // No descriptor or properties are given, so this goes to the default server.
        m_core = pw_context_connect(m_context, nullptr, 0);
        if (m_core) {
            // The event tables are static because PipeWire keeps pointers to them for as long as
            // the listeners exist.
            static const pw_core_events coreEvents = [] {
                pw_core_events events{};
                events.version = PW_VERSION_CORE_EVENTS;
                events.done = &PipeWireGraphCycles::onDone;
                events.error = &PipeWireGraphCycles::onError;
                return events;
            }();
            static const pw_registry_events registryEvents = [] {
                pw_registry_events events{};
                events.version = PW_VERSION_REGISTRY_EVENTS;
                events.global = &PipeWireGraphCycles::onGlobal;
                events.global_remove = &PipeWireGraphCycles::onGlobalRemove;
                return events;
            }();
            pw_core_add_listener(m_core, &m_coreListener, &coreEvents, this);
            m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
            if (m_registry)
                pw_registry_add_listener(m_registry, &m_registryListener, &registryEvents, this);
            // Sent after the registry was requested, so the answer comes behind the globals that
            // already exist.
            m_syncSeq = pw_core_sync(m_core, PW_ID_CORE, 0);
            // Every global is known once the server has answered the sync.
            if (m_registry && waitUntil(&PipeWireGraphCycles::answered, timeoutMs) && !m_failed
                && m_profilerId != 0xffffffffu) {
                // Reached only if onGlobal() has seen a profiler; 0xffffffff stands for none, the
                // value stop() puts back.
                m_profiler = static_cast<pw_proxy*>(
                    pw_registry_bind(m_registry, m_profilerId, PW_TYPE_INTERFACE_Profiler, PW_VERSION_PROFILER, 0));
                if (m_profiler) {
                    static const pw_profiler_events profilerEvents = [] {
                        pw_profiler_events events{};
                        events.version = PW_VERSION_PROFILER_EVENTS;
                        events.profile = &PipeWireGraphCycles::onProfile;
                        return events;
                    }();
                    pw_proxy_add_object_listener(m_profiler, &m_profilerListener, &profilerEvents, this);
                    // A running graph reports within milliseconds; an idle one has nothing to place yet.
                    waitUntil(&PipeWireGraphCycles::reported, std::min(timeoutMs, kFirstReportMs));
                    // The result of the wait is not looked at: an idle graph times out and still
                    // counts as followed, only a core error makes start() fail. A timeoutMs of
                    // 5000 waits at most 200 ms here, one of 50 at most 50 ms.
                    following = !m_failed;
                }
            }
        }
        pw_thread_loop_unlock(m_loop);
    }
    if (!following)
        stop();
    return following;
}

void PipeWireGraphCycles::stop()
{
    // Makes a second call, or one before start(), do nothing; the destructor relies on it.
    if (!m_loop)
        return;
    // The event thread may be in the middle of a callback; the lock keeps the listeners and
    // proxies from being removed under it. Proxies go before the core they were made on.
    pw_thread_loop_lock(m_loop);
    if (m_profiler) {
        spa_hook_remove(&m_profilerListener);
        pw_proxy_destroy(m_profiler);
        m_profiler = nullptr;
    }
    if (m_registry) {
        spa_hook_remove(&m_registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
        m_registry = nullptr;
    }
    if (m_core) {
        spa_hook_remove(&m_coreListener);
        pw_core_disconnect(m_core);
        m_core = nullptr;
    }
    pw_thread_loop_unlock(m_loop);
    // Joins the event thread; nothing calls back after this.
    pw_thread_loop_stop(m_loop);
    // Destroyed only now that the thread has stopped, and before the loop it was created on.
    if (m_context)
        pw_context_destroy(m_context);
    m_context = nullptr;
    pw_thread_loop_destroy(m_loop);
    m_loop = nullptr;
    // These belong to the loop's side and need no lock once its thread is gone. They are reset so
    // that the next start() does not take an old answer, failure or profiler id for its own.
    m_profilerId = 0xffffffffu;
    m_doneSeq = -1;
    m_failed = false;
    m_reports = 0;
    // Still needed after the event thread has ended, since cycleUsec() may be reading the maps on
    // another thread.
    std::lock_guard lock(m_mutex);
    m_idOfSerial.clear();
    m_cycleUsecOfId.clear();
}

// Goes from serial to id to cycle. Nothing comes back if the node is unknown or has not appeared
// in a profile with a usable clock.
std::optional<qint64> PipeWireGraphCycles::cycleUsec(std::uint32_t serial) const
{
    std::lock_guard lock(m_mutex);
    const auto id = m_idOfSerial.find(serial);
    if (id == m_idOfSerial.end())
        return std::nullopt;
    const auto cycle = m_cycleUsecOfId.find(id->second);
    if (cycle == m_cycleUsecOfId.end())
        return std::nullopt;
    return cycle->second;
}

// Call with the loop's lock held: the timed wait gives it up while sleeping, which lets the
// callbacks run and change what the condition tests. The deadline is fixed up front, so signals
// that do not satisfy the condition do not prolong the wait.
bool PipeWireGraphCycles::waitUntil(bool (PipeWireGraphCycles::*condition)() const, int timeoutMs)
{
    timespec deadline{};
    pw_thread_loop_get_time(m_loop, &deadline, std::int64_t(timeoutMs) * SPA_NSEC_PER_MSEC);
    while (!(this->*condition)()) {
        // On time-out the condition is tested once more, in case it became true at the last
        // moment.
        if (pw_thread_loop_timed_wait_full(m_loop, &deadline) != 0)
            return (this->*condition)();
    }
    return true;
}

void PipeWireGraphCycles::onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                                   const spa_dict* props)
{
    auto* self = static_cast<PipeWireGraphCycles*>(data);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Profiler) == 0) {
        self->m_profilerId = id;
        return;
    }
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || !props)
        return;
    const char* serial = spa_dict_lookup(props, PW_KEY_OBJECT_SERIAL);
    char* end = nullptr;
    const unsigned long value = serial ? std::strtoul(serial, &end, 10) : 0;
    // The whole string has to be a number: "57" is taken, "57x" and an empty string are not. A
    // value above 32 bits is skipped, as cutting it down would file the node under another serial.
    if (!serial || end == serial || *end != '\0' || value > 0xffffffffu)
        return;
    std::lock_guard lock(self->m_mutex);
    self->m_idOfSerial[std::uint32_t(value)] = id;
}

void PipeWireGraphCycles::onGlobalRemove(void* data, std::uint32_t id)
{
    auto* self = static_cast<PipeWireGraphCycles*>(data);
    // The server can give a freed id to a new object, so both maps drop it; otherwise the new node
    // would inherit the old one's cycle. The serial map is keyed the other way round and has to be
    // searched.
    std::lock_guard lock(self->m_mutex);
    self->m_cycleUsecOfId.erase(id);
    for (auto it = self->m_idOfSerial.begin(); it != self->m_idOfSerial.end();) {
        if (it->second == id)
            it = self->m_idOfSerial.erase(it);
        else
            ++it;
    }
}

void PipeWireGraphCycles::onProfile(void* data, const spa_pod* pod)
{
    auto* self = static_cast<PipeWireGraphCycles*>(data);
    // One object for each cycle of a driver: its clock, the driver and the nodes it drove.
    const void* body = SPA_POD_BODY_CONST(pod);
    // The walk ends at the first pod that does not fit inside the body, so a truncated report is
    // not read past its end.
    for (auto* cycle = static_cast<const spa_pod*>(body); spa_pod_is_inside(body, SPA_POD_BODY_SIZE(pod), cycle);
         cycle = static_cast<const spa_pod*>(spa_pod_next(cycle))) {
        if (!spa_pod_is_object_type(cycle, SPA_TYPE_OBJECT_Profiler))
            continue;
        std::optional<qint64> usec;
        // The nodes are collected first and given their cycle after the loop, so the clock need
        // not come before the blocks in the object.
        std::vector<std::uint32_t> nodes;
        const spa_pod_prop* prop = nullptr;
        SPA_POD_OBJECT_FOREACH(reinterpret_cast<const spa_pod_object*>(cycle), prop)
        {
            if (prop->key == SPA_PROFILER_clock)
                usec = clockCycleUsec(&prop->value);
            else if (prop->key == SPA_PROFILER_driverBlock || prop->key == SPA_PROFILER_followerBlock) {
                if (const std::optional<std::uint32_t> node = blockNode(&prop->value))
                    nodes.push_back(*node);
            }
        }
        // Without a usable clock the nodes keep the length from an earlier report.
        if (!usec)
            continue;
        std::lock_guard lock(self->m_mutex);
        // Driver and followers get the same length, since followers run at their driver's pace. A
        // node that moves to another driver is overwritten by that driver's next report.
        for (std::uint32_t node : nodes)
            self->m_cycleUsecOfId[node] = *usec;
    }
    // Counts reports without a usable clock too; it shows that the profiler is sending, not that a
    // cycle is known.
    ++self->m_reports;
    pw_thread_loop_signal(self->m_loop, false);
}

void PipeWireGraphCycles::onDone(void* data, std::uint32_t id, int seq)
{
    auto* self = static_cast<PipeWireGraphCycles*>(data);
    if (id != PW_ID_CORE)
        return;
    self->m_doneSeq = seq;
    // Has the wait in start() test its condition again; the callback runs with the loop's lock
    // held, so the new value is in place when the waiter wakes.
    pw_thread_loop_signal(self->m_loop, false);
}

void PipeWireGraphCycles::onError(void* data, std::uint32_t id, int, int, const char*)
{
    auto* self = static_cast<PipeWireGraphCycles*>(data);
    // Only the connection's own failure ends it; an object's error concerns that object.
    if (id != PW_ID_CORE)
        return;
    // Signalled as well, so that start() does not sit out its time-out on a dead connection.
    self->m_failed = true;
    pw_thread_loop_signal(self->m_loop, false);
}
