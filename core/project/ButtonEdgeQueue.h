#pragma once

#include "project/MouseTrackCodes.h"

#include <deque>
#include <optional>

namespace MouseTrack {

// Button presses and releases in the order the window system reported them, handed to the
// samples one at a time. The feed is the only source of edges while it runs: a press seen
// both by the feed and by a poll of the held buttons would otherwise count twice. An edge
// that would not change the buttons held (a second press of a held button, the release of
// one not held, as when the button went down before the feed started) is dropped, so every
// press reported pairs with exactly one release. Used on one thread.
class ButtonEdgeQueue
{
public:
    struct Edge
    {
        MouseButton button = MouseButton_None;
        bool pressed = false;
    };

    void push(MouseButton button, bool pressed);
    // The oldest edge that changes `held` (a mask of MouseButton bits), which it updates;
    // nothing when no such edge waits.
    std::optional<Edge> take(quint8& held);
    void clear();
    bool isEmpty() const { return m_edges.empty(); }

private:
    // Far more than a hand can click between two samples; past it the oldest go.
    static constexpr std::size_t kCapacity = 1024;
    std::deque<Edge> m_edges;
};

} // namespace MouseTrack
