#include "LogMessageHandler.h"
#include "services/ApplicationIdentity.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    qInstallMessageHandler(outputMessage);
    QApplication app(argc, argv);
    // Both programs carry the same names, so they find the same per-user places.
    ApplicationIdentity::apply();
    qInfo() << "[App] Korvanta editor started";
    return 0;
}
