#include "LogMessageHandler.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    qInstallMessageHandler(outputMessage);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvantaEditUI"));
    qInfo() << "[App] Korvanta editor started";
    return 0;
}
