/*
 * Asks for xcb in a Wayland session whose QT_QPA_PLATFORM is unset or empty, and otherwise leaves
 * the variable as it found it.
 */
#include "WindowPlatform.h"

#include <QtGlobal>

QByteArray WindowPlatform::chosen(SessionType session, const QByteArray& requested)
{
    if (!requested.isEmpty() || session != SessionType::Wayland)
        return QByteArray();
    return QByteArrayLiteral("xcb");
}

int& WindowPlatform::applyBeforeApplication(int& argc)
{
    const QByteArray platform = chosen(currentSessionType(), qgetenv("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    return argc;
}
