#include "LogMessageHandler.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    qInstallMessageHandler(outputMessage);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvanta"));
    QApplication::setQuitOnLastWindowClosed(false);
    qInfo() << "[App] Korvanta recorder started";
    return app.exec();
}
