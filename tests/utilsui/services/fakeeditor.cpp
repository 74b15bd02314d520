// Stands in for the editor in launch tests, under the editor's file name beside the tests:
// records its arguments (one per line, then "--end--") in $KORVANTA_FAKE_EDITOR_RECORD and
// holds its project's single-instance server for $KORVANTA_FAKE_EDITOR_MS milliseconds.
#include "services/ApplicationIdentity.h"
#include "services/SingleInstanceName.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ApplicationIdentity::apply();
    const QStringList args = app.arguments().mid(1);
    const QString project = args.value(args.indexOf(QStringLiteral("--project")) + 1).trimmed();
    const QString key = QString::fromLatin1(QCryptographicHash::hash(project.toUtf8(), QCryptographicHash::Md5).toHex());
    QLocalServer server;
    const QString name = SingleInstanceName::serverName(key);
    QLocalServer::removeServer(name);
    if (!server.listen(name))
        return 4;
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        while (QLocalSocket* socket = server.nextPendingConnection())
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    });
    QFile record(qEnvironmentVariable("KORVANTA_FAKE_EDITOR_RECORD"));
    if (record.open(QIODevice::Append)) {
        record.write((args.join(QLatin1Char('\n')) + QStringLiteral("\n--end--\n")).toUtf8());
        record.close();
    }
    QTimer::singleShot(qEnvironmentVariableIntValue("KORVANTA_FAKE_EDITOR_MS"), &app, &QCoreApplication::quit);
    return app.exec();
}
