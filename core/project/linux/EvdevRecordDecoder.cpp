/*
 * Cuts a byte stream into input_event records and collects button edges in m_frame until a
 * SYN_REPORT releases them. Unfinished records and frames carry over between feed() calls, so a
 * decoder must stay with one device and get its bytes in order.
 */
#include "project/linux/EvdevRecordDecoder.h"

#include <algorithm>
#include <cstring>

#include <linux/input.h>

namespace MouseTrack {

namespace {

MouseButton buttonOf(quint16 code)
{
    switch (code) {
    case BTN_LEFT: return MouseButton_Left;
    case BTN_RIGHT: return MouseButton_Right;
    case BTN_MIDDLE: return MouseButton_Middle;
    default: return MouseButton_None;
    }
}

// A stream of garbage must not grow the frame without end.
constexpr std::size_t kMaxFrameEdges = 64;

} // namespace

std::vector<EvdevRecordDecoder::Edge> EvdevRecordDecoder::feed(const char* data, qsizetype size)
{
    std::vector<Edge> edges;
    if (!data || size <= 0)
        return edges;
    constexpr qsizetype kRecord = sizeof(input_event);
    qsizetype offset = 0;
    // A record cut at the end of the last piece is completed from this one first.
    if (!m_partial.isEmpty()) {
        // With 24-byte records, a piece of 30 bytes leaves 6 in m_partial, and the next piece
        // gives its first 18 to complete them.
        const qsizetype missing = std::min(kRecord - m_partial.size(), size);
        m_partial.append(data, missing);
        offset = missing;
        if (m_partial.size() < kRecord)
            return edges;
    }
    auto handle = [&](const char* bytes) {
        input_event event;
        // Copied because the bytes may not be aligned for an input_event.
        std::memcpy(&event, bytes, sizeof(event));
        if (event.type == EV_SYN && event.code == SYN_DROPPED) {
            m_frame.clear();
            m_dropping = true;
        } else if (event.type == EV_SYN && event.code == SYN_REPORT) {
            // The report that ends a dropped stretch yields no edges, only the resync request.
            if (m_dropping) {
                m_dropping = false;
                m_resync = true;
            } else {
                edges.insert(edges.end(), m_frame.begin(), m_frame.end());
            }
            m_frame.clear();
        } else if (!m_dropping && event.type == EV_KEY && (event.value == 0 || event.value == 1)) {
            const MouseButton button = buttonOf(event.code);
            if (button != MouseButton_None && m_frame.size() < kMaxFrameEdges)
                m_frame.push_back({button, event.value == 1});
        }
    };
    if (!m_partial.isEmpty()) {
        handle(m_partial.constData());
        m_partial.clear();
    }
    for (; offset + kRecord <= size; offset += kRecord)
        handle(data + offset);
    // The tail is shorter than one record and waits for the next call.
    if (offset < size)
        m_partial = QByteArray(data + offset, size - offset);
    return edges;
}

bool EvdevRecordDecoder::takeResyncRequest()
{
    const bool resync = m_resync;
    m_resync = false;
    return resync;
}

void EvdevRecordDecoder::reset()
{
    m_partial.clear();
    m_frame.clear();
    m_dropping = false;
    m_resync = false;
}

} // namespace MouseTrack
