// A program under the single-instance guard, for the guard tests: guards the key given as the
// first argument (the recorder's key without one) and prints "running <ms>" and exits 1 when
// another process holds it, else prints "first" and then "show" on each showActionDeskSignal.
// "--restart <ms>" restarts the program through the platform bridge after that long. Each line
// is also appended, after the process id, to the file $KORVANTA_GUARD_RECORD when it is set.
// With $KORVANTA_GUARD_PLATFORM set it prints "platform <Qt platform> <QT_QPA_PLATFORM>" and ends.
#include "CKorvantaApplication.h"
#include "platform/KorvantaNativeEvent.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

namespace {
void say(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
    QFile record(qEnvironmentVariable("KORVANTA_GUARD_RECORD"));
    if (!record.fileName().isEmpty() && record.open(QIODevice::Append))
        record.write(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationPid()).arg(line).toUtf8());
}
} // namespace

int main(int argc, char** argv)
{
    CKorvantaApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KORVANTA_GUARD_PLATFORM")) {
        say(QStringLiteral("platform %1 %2").arg(QGuiApplication::platformName(), qEnvironmentVariable("QT_QPA_PLATFORM")));
        return 0;
    }
    const QStringList args = app.arguments().mid(1);
    const int restartAt = args.indexOf(QStringLiteral("--restart"));
    const QString key = restartAt == 0 ? QString() : args.value(0);

    QElapsedTimer guard;
    guard.start();
    app.initLocalConnection(key);
    if (app.isRunning()) {
        say(QStringLiteral("running %1").arg(guard.elapsed()));
        return 1;
    }
    QObject::connect(&app, &CKorvantaApplication::showActionDeskSignal, [] { say(QStringLiteral("show")); });
    say(QStringLiteral("first"));
    if (restartAt >= 0) {
        KorvantaNativeEvent* bridge = KorvantaNativeEvent::create(&app);
        QTimer::singleShot(args.value(restartAt + 1).toInt(), bridge, &KorvantaNativeEvent::restartApp);
    }
    const int status = app.exec();
    say(QStringLiteral("exit %1").arg(status));
    return status;
}
