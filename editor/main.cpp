#include "CKorvantaApplication.h"
#include "LogMessageHandler.h"

#include <QDebug>

int main(int argc, char* argv[])
{
    qInstallMessageHandler(outputMessage);
    CKorvantaApplication app(argc, argv);
    qInfo() << "[App] Korvanta editor started";
    return 0;
}
