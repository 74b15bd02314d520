// The recorder's side of the record service in a process of its own, for the client tests:
// publishes the service at the address given (default "local:recordservice"), prints "ready",
// then one line per event ("registered <handle> <id> <path>", "unregistered <handle>",
// "count <n>", "history", "warning <text>" for each warning the service logs), and reads
// commands from its input: "activate <path>", "broadcast <key> <value>", "quit".
#include "RecordServiceSourceImpl.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

namespace {
void say(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}
} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg)
            say(QStringLiteral("warning ") + message);
    });
    QCoreApplication app(argc, argv);
    const QString address = app.arguments().value(1, QStringLiteral("local:recordservice"));
    RecordServiceSourceImpl service(&app);
    QObject::connect(&service, &RecordServiceSourceImpl::clientRegistered, [](int handle, const QString& id, const QString& path) {
        say(QStringLiteral("registered %1 %2 %3").arg(handle).arg(id, path));
    });
    QObject::connect(&service, &RecordServiceSourceImpl::clientUnregistered, [](int handle) {
        say(QStringLiteral("unregistered %1").arg(handle));
    });
    QObject::connect(&service, &RecordServiceSource::clientCountChanged, [](int count) {
        say(QStringLiteral("count %1").arg(count));
    });
    QObject::connect(&service, &RecordServiceSource::historyListChanged, [] { say(QStringLiteral("history")); });
    if (!service.initHost(address)) {
        say(QStringLiteral("failed"));
        return 2;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[1024];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            app.quit();
            return;
        }
        for (const QString& line : QString::fromUtf8(buffer, size).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("activate"))
                emit service.activateWindow(line.mid(9));
            else if (words.value(0) == QLatin1String("broadcast"))
                service.broadcastConfig(words.value(1), words.value(2));
            else if (words.value(0) == QLatin1String("quit"))
                app.quit();
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
