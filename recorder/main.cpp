#include "CKorvantaApplication.h"
#include "LogMessageHandler.h"

#include <QDebug>

int main(int argc, char* argv[])
{
    qInstallMessageHandler(outputMessage);
    CKorvantaApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qInfo() << "[App] Korvanta recorder started";
    return app.exec();
}
