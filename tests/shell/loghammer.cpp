// loghammer <lines> <tag>: writes numbered debug lines through the log handler.
#include "LogMessageHandler.h"

#include <QCoreApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    // Installed ahead of the application object, so messages logged while that object is built
    // take the same path as the numbered ones.
    qInstallMessageHandler(outputMessage);
    QCoreApplication app(argc, argv);
    // An argument that is no number converts to 0, and nothing is written.
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const QString tag = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("x");
    const QString padding(200, QLatin1Char('.'));
    for (int i = 0; i < lines; ++i)
        qDebug().noquote() << QStringLiteral("[Hammer] %1 %2 %3").arg(tag).arg(i).arg(padding);
    return 0;
}
