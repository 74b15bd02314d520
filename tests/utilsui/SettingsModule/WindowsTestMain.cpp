// Qt Quick Test main for the settings, history, about and update windows: the real settings
// store as gOkuSettings, a usage-event recorder as gKorvantaInfoEvent, a language change that
// re-translates the engine as the programs do, and a host object with what the tests need of
// the world outside QML (second processes, files, the raw settings file).
#include "WindowsTestHost.h"

#include "services/ApplicationIdentity.h"
#include "services/OkuSettings.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

namespace {
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral(KORVANTA_QML_DIR));
        auto* host = new WindowsTestHost(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
        engine->rootContext()->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), host->infoEvents());
        engine->rootContext()->setContextProperty(QStringLiteral("testHost"), host);
        connect(OkuSettings::instance(), &OkuSettings::currentLanguageCodeChanged, engine,
                [engine] { engine->retranslate(); });
    }
};
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ApplicationIdentity::apply();
    Setup setup;
    return quick_test_main_with_setup(argc, argv, KORVANTA_QUICK_TEST_NAME, KORVANTA_QUICK_TEST_DIR, &setup);
}

#include "WindowsTestMain.moc"
