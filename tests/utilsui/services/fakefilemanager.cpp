// A recorded stand-in for the desktop's file manager: owns org.freedesktop.FileManager1 on
// the session bus, prints "ready", then prints one line per ShowItems call (the URIs joined
// by a blank and the startup id after a "|").
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QTextStream>

class FileManager1 : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        QTextStream(stdout) << uris.join(QLatin1Char(' ')) << '|' << startupId << Qt::endl;
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FileManager1 manager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return 3;
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

#include "fakefilemanager.moc"
