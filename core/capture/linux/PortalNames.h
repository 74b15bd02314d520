/*
 * Builds the D-Bus service, object path and interface names shared by the portal code; calls,
 * signal subscriptions and disconnections must use the same strings to match up.
 */
#pragma once

#include <QString>

// The names the desktop portal is reached by.
namespace PortalNames {
inline QString service() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
inline QString desktopPath() { return QStringLiteral("/org/freedesktop/portal/desktop"); }
inline QString screenCastInterface() { return QStringLiteral("org.freedesktop.portal.ScreenCast"); }
inline QString requestInterface() { return QStringLiteral("org.freedesktop.portal.Request"); }
inline QString sessionInterface() { return QStringLiteral("org.freedesktop.portal.Session"); }
}
