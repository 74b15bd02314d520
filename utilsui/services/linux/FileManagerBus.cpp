/*
 * Asks the file manager on the session bus to select one file, and reports a missing bus or an
 * error reply as false.
 */
#include "services/linux/FileManagerBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

bool FileManagerBus::showItem(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the caller for up to 3000 ms; a timeout arrives as an error message, so the type test
    // below covers it.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
