// The other process of the settings tests: korvanta_settingshelper (raw|oku) <key> <value>
// writes one key through its own settings store, as the recorder or an editor would;
// "language <code>" ends with 0 when its own store starts with that interface language, else 1.
#include "services/OkuSettings.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    OkuSettings settings;
    if (args.size() == 3 && args.at(1) == QLatin1String("language"))
        return settings.currentLanguageCode() == args.at(2) ? 0 : 1;
    if (args.size() != 4)
        return 2;
    if (args.at(1) == QLatin1String("oku"))
        settings.setOkuValue(args.at(2), args.at(3));
    else
        settings.setValue(args.at(2), args.at(3));
    return 0;
}
