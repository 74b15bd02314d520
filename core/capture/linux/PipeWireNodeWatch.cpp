/*
 * Keeps one flag, whether a given node exists, from the events of a registry proxy of its own.
 * start() creates the proxy and hooks in the listener; onGlobal() then sets the flag and calls the
 * connection's wake(), and onGlobalRemove() clears it and runs the callback. stop(), which the
 * destructor also runs, takes listener and proxy away again.
 */
#include "capture/linux/PipeWireNodeWatch.h"

#include "capture/linux/PipeWireConnection.h"

#include <pipewire/pipewire.h>

#include <cstring>

PipeWireNodeWatch::PipeWireNodeWatch(PipeWireConnection& connection, quint32 nodeId, std::function<void()> gone)
    : m_connection(connection)
    , m_nodeId(nodeId)
    , m_gone(std::move(gone))
{
}

PipeWireNodeWatch::~PipeWireNodeWatch()
{
    stop();
}

bool PipeWireNodeWatch::start()
{
    if (!m_connection.core())
        return false;
    m_registry = pw_core_get_registry(m_connection.core(), PW_VERSION_REGISTRY, 0);
    if (!m_registry)
        return false;
    static const pw_registry_events events = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = &PipeWireNodeWatch::onGlobal;
        e.global_remove = &PipeWireNodeWatch::onGlobalRemove;
        return e;
    }();
    pw_registry_add_listener(m_registry, &m_listener, &events, this);
    return true;
}

void PipeWireNodeWatch::stop()
{
    if (!m_registry)
        return;
    // Unhooked first: the hook is linked into a list that the proxy owns.
    spa_hook_remove(&m_listener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
    m_registry = nullptr;
}

void PipeWireNodeWatch::onGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict*)
{
    auto* self = static_cast<PipeWireNodeWatch*>(data);
    if (id == self->m_nodeId && type && std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        self->m_present = true;
        self->m_connection.wake();
    }
}

void PipeWireNodeWatch::onGlobalRemove(void* data, uint32_t id)
{
    auto* self = static_cast<PipeWireNodeWatch*>(data);
    // A removal carries an id but no type, so it counts only if onGlobal() saw that id as a node.
    if (id != self->m_nodeId || !self->m_present)
        return;
    self->m_present = false;
    if (self->m_gone)
        self->m_gone();
}
