// The other process of the settings tests: korvanta_settingshelper (raw|oku) <key> <value>
// writes one key through its own settings store, as the recorder or an editor would.
#include "services/OkuSettings.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    OkuSettings settings;
    if (args.at(1) == QLatin1String("oku"))
        settings.setOkuValue(args.at(2), args.at(3));
    else
        settings.setValue(args.at(2), args.at(3));
    return 0;
}
