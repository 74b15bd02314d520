#pragma once

#include "project/PointerInput.h"

#include <QSocketNotifier>

#include <memory>

struct xcb_connection_t;

namespace MouseTrack {

// XInput2 raw button events of the master pointers, selected on the root window over a
// connection of its own: listen-only, so no client's input is taken or delayed. Read on the
// thread that started it, whenever the connection has data and whenever the tracker asks.
// The position comes from the pointer query, as the buttons do, not from Qt's connection.
class X11PointerInput : public PointerInput
{
public:
    ~X11PointerInput() override;

    int heldButtons() override;
    QPoint position() override;
    int cursorType(bool buttonPressed) override;
    bool cursorVisible() override { return true; }
    bool startButtonEvents(EdgeHandler handler) override;
    void stopButtonEvents() override;
    bool buttonEventsActive() const override;
    void readPendingButtonEvents() override;
    void beginSample() override;
    void endSample() override;
    QString logTag() const override;
    QString missingPermissionText() const override;

private:
    xcb_connection_t* m_connection = nullptr;
    quint8 m_inputOpcode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    EdgeHandler m_handler;
};

} // namespace MouseTrack
