// The test portal: a session-bus service in place of the desktop's ScreenCast portal.
//   korvanta_testportal [--source-types N] [--cursor-modes N] [--version N] [--pipewire DIR]
// Prints "ready" once it owns the portal's name.
#include "TestScreenCastPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <pipewire/pipewire.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestScreenCastPortal::Offer offer;
    const QStringList arguments = app.arguments();
    // Options come in pairs, so a last name without a value is ignored, and an unknown name is
    // skipped together with its value.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString name = arguments.at(i);
        const QString value = arguments.at(i + 1);
        if (name == QLatin1String("--source-types"))
            offer.sourceTypes = value.toUInt();
        else if (name == QLatin1String("--cursor-modes"))
            offer.cursorModes = value.toUInt();
        else if (name == QLatin1String("--version"))
            offer.version = value.toUInt();
        else if (name == QLatin1String("--pipewire"))
            qputenv("PIPEWIRE_RUNTIME_DIR", value.toLocal8Bit());
    }
    // PIPEWIRE_RUNTIME_DIR is already set by now, so the connections that openRemote makes later
    // go to the server in that directory.
    pw_init(nullptr, nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    TestScreenCastPortal portal(offer);
    // SubPath also brings in calls to the session and request objects below the desktop path. The
    // bus name is claimed last, so a client that sees it finds both objects in place.
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::SubPath)
        || !bus.registerVirtualObject(QStringLiteral("/org/korvanta/TestPortal"), &portal)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "testportal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a waiting parent process wouldn't see the
    // line while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
