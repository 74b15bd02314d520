#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

// What the desktop's ScreenCast portal offers, read once over the bus (without waiting) and
// kept until the portal's owner changes. A failed read is tried again after a while.
class ScreenCastProperties
{
public:
    enum class State {
        Unknown,     // not read yet, or being read
        Known,
        Unreachable, // no portal answered; error says what the bus said
    };
    static constexpr quint32 kMonitor = 1;
    static constexpr quint32 kWindow = 2;
    static constexpr quint32 kCursorEmbedded = 2;
    static constexpr quint32 kCursorMetadata = 4;

    State state = State::Unknown;
    quint32 sourceTypes = 0;
    quint32 cursorModes = 0;
    quint32 version = 0;
    QString error;

    // What is known now; begins a read when nothing is. Never waits.
    static ScreenCastProperties current();
    // Waits for a read under way (or begun) until deadline. Not on the bus thread.
    static ScreenCastProperties await(std::chrono::steady_clock::time_point deadline);
};
