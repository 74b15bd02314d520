/*
 * Buffers button edges in a deque that drops its oldest entry when full. push() stores repeats as
 * they come; take() judges them against the caller's mask.
 */
#include "project/ButtonEdgeQueue.h"

namespace MouseTrack {

void ButtonEdgeQueue::push(MouseButton button, bool pressed)
{
    if (button == MouseButton_None)
        return;
    if (m_edges.size() >= kCapacity)
        m_edges.pop_front();
    m_edges.push_back({button, pressed});
}

std::optional<ButtonEdgeQueue::Edge> ButtonEdgeQueue::take(quint8& held)
{
    while (!m_edges.empty()) {
        const Edge edge = m_edges.front();
        m_edges.pop_front();
        const quint8 bit = quint8(edge.button);
        // With held at 1, a press of button 1 is skipped, while its release is returned and leaves
        // held at 0.
        if (bool(held & bit) == edge.pressed)
            continue;
        held = edge.pressed ? quint8(held | bit) : quint8(held & ~bit);
        return edge;
    }
    return std::nullopt;
}

void ButtonEdgeQueue::clear()
{
    m_edges.clear();
}

} // namespace MouseTrack
