#pragma once

#include "project/MouseTrackCodes.h"

#include <QByteArray>

#include <vector>

namespace MouseTrack {

// Reads the input_event records of one device as its bytes arrive, in pieces of any length,
// and hands over the presses and releases of the left, right and middle buttons. Events take
// effect frame by frame, when their SYN_REPORT arrives; after a SYN_DROPPED (the kernel's
// buffer overran) the events up to the next SYN_REPORT are dropped and the caller must ask the
// device what is held. Records of other types, codes or values are skipped.
class EvdevRecordDecoder
{
public:
    struct Edge
    {
        MouseButton button = MouseButton_None;
        bool pressed = false;
        bool operator==(const Edge&) const = default;
    };

    // The edges of the frames these bytes complete, in order.
    std::vector<Edge> feed(const char* data, qsizetype size);
    // True once after a dropped stretch has ended.
    bool takeResyncRequest();
    // Forgets a frame in progress and bytes of a record not yet complete.
    void reset();

private:
    QByteArray m_partial;
    std::vector<Edge> m_frame;
    bool m_dropping = false;
    bool m_resync = false;
};

} // namespace MouseTrack
