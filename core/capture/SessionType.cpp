/*
 * Works out the session type from the environment on the first call and returns that answer ever
 * after.
 */
#include "capture/SessionType.h"

#include <QByteArray>
#include <QtGlobal>

SessionType currentSessionType()
{
    static const SessionType type = [] {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return SessionType::Wayland;
        return qgetenv("XDG_SESSION_TYPE") == "wayland" ? SessionType::Wayland : SessionType::X11;
    }();
    return type;
}
