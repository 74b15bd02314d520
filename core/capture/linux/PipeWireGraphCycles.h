#pragma once

#include <QtGlobal>

#include <spa/utils/hook.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

struct pw_context;
struct pw_core;
struct pw_proxy;
struct pw_registry;
struct pw_thread_loop;
struct spa_dict;
struct spa_pod;

// How long a cycle of the PipeWire graph lasts for a node, as PipeWire's profiler reports the
// cycles. pipewire-pulse hands a playback stream's sound to the stream's monitors one cycle
// before its sink takes it, and its PulseAudio interface does not tell the cycle. A connection
// of its own to the default PipeWire server, with its own event thread; its answers may be
// asked for from any thread.
class PipeWireGraphCycles
{
public:
    PipeWireGraphCycles() = default;
    ~PipeWireGraphCycles();

    PipeWireGraphCycles(const PipeWireGraphCycles&) = delete;
    PipeWireGraphCycles& operator=(const PipeWireGraphCycles&) = delete;

    // Connects and follows the profiler, giving a running graph a moment for its first report;
    // false when no PipeWire server with a profiler answered in time.
    bool start(int timeoutMs);
    // Undoes start(); idempotent.
    void stop();

    // The cycle of the graph that the node with that object.serial (pipewire-pulse's index of
    // a stream or device) runs in, in microseconds; none while the profiler has not reported it.
    std::optional<qint64> cycleUsec(std::uint32_t serial) const;

private:
    static void onGlobal(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                         std::uint32_t version, const spa_dict* props);
    static void onGlobalRemove(void* data, std::uint32_t id);
    static void onProfile(void* data, const spa_pod* pod);
    static void onDone(void* data, std::uint32_t id, int seq);
    static void onError(void* data, std::uint32_t id, int seq, int res, const char* message);

    bool waitUntil(bool (PipeWireGraphCycles::*condition)() const, int timeoutMs);
    bool answered() const { return m_doneSeq >= m_syncSeq || m_failed; }
    bool reported() const { return m_reports > 0 || m_failed; }

    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_registry* m_registry = nullptr;
    pw_proxy* m_profiler = nullptr;
    spa_hook m_coreListener{};
    spa_hook m_registryListener{};
    spa_hook m_profilerListener{};
    std::uint32_t m_profilerId = 0xffffffffu;
    int m_syncSeq = 0;
    int m_doneSeq = -1;
    bool m_failed = false;
    int m_reports = 0;

    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, std::uint32_t> m_idOfSerial;
    std::unordered_map<std::uint32_t, qint64> m_cycleUsecOfId;
};
