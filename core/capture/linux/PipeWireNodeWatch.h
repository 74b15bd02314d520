#pragma once

#include <QtGlobal>

#include <spa/utils/hook.h>

#include <functional>

class PipeWireConnection;
struct pw_registry;

// Follows one node in the registry of a connection: whether the server has announced it, and
// when it goes (the portal's session closed, the compositor's stream ended). Start and stop with
// the connection's lock held; the callback runs on its event thread.
class PipeWireNodeWatch
{
public:
    PipeWireNodeWatch(PipeWireConnection& connection, quint32 nodeId, std::function<void()> gone);
    ~PipeWireNodeWatch();

    PipeWireNodeWatch(const PipeWireNodeWatch&) = delete;
    PipeWireNodeWatch& operator=(const PipeWireNodeWatch&) = delete;

    bool start();
    // Idempotent.
    void stop();
    // The node has been announced (after a round trip, all of them have been).
    bool isPresent() const { return m_present; }

private:
    static void onGlobal(void* data, uint32_t id, uint32_t permissions, const char* type, uint32_t version,
                         const struct spa_dict* props);
    static void onGlobalRemove(void* data, uint32_t id);

    PipeWireConnection& m_connection;
    quint32 m_nodeId;
    std::function<void()> m_gone;
    pw_registry* m_registry = nullptr;
    spa_hook m_listener{};
    bool m_present = false;
};
