// Qt Quick Test main: the test's QML files find the programs' QML modules in the build tree,
// and run under a QApplication as in the programs (charts need one).
#include <QApplication>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

namespace {
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral(KORVANTA_QML_DIR)); }
};
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, KORVANTA_QUICK_TEST_NAME, KORVANTA_QUICK_TEST_DIR, &setup);
}

#include "QuickTestMain.moc"
