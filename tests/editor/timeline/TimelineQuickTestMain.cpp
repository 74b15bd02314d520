// Qt Quick Test main for the editor's timeline documents: the QML gets the editing facade as
// the singleton the editor registers, the undo manager, the track type, and a fixture that
// makes barcode-timed projects and reads the time a composed picture shows.
#include "editing/KorvantaEditor.h"
#include "project/RecordMetadata.h"
#include "startup/EditorQmlContext.h"
#include "BarcodeProject.h"
#include "GlDriverPin.h"
#include "TimeBarcode.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

namespace {

class TimelineFixture : public QObject
{
    Q_OBJECT
public:
    explicit TimelineFixture(KorvantaEditor* editor) : m_editor(editor) {}

    // A project of that length with the given slices ({startTime, endTime, speed} maps; none
    // for a fresh recording); the project file's path, or empty on failure.
    Q_INVOKABLE QString makeProject(int durationMs, const QVariantList& slices, bool withCamera)
    {
        BarcodeProject::Options options;
        options.screenSize = QSize(160, 90);
        options.cameraSize = QSize(64, 64);
        options.canvasSize = QSize(160, 90);
        options.fps = durationMs > 120000 ? 2 : 10;
        options.durationMs = durationMs;
        options.withCamera = withCamera;
        options.systemClicksMs.clear();
        options.microphoneClicksMs.clear();
        options.slices.clear();
        for (const QVariant& value : slices) {
            const QVariantMap map = value.toMap();
            options.slices.append({map.value(QStringLiteral("startTime")).toLongLong(),
                                   map.value(QStringLiteral("endTime")).toLongLong(),
                                   map.value(QStringLiteral("speed"), 1.0).toDouble()});
        }
        const QString folder = m_dir.filePath(QString::number(++m_projects));
        QDir().mkpath(folder);
        BarcodeProject project;
        if (!project.create(folder, options))
            return QString();
        return project.projectPath();
    }

    // The recording time in the picture that an item shows on screen, read from the window;
    // -1 when it cannot be read.
    Q_INVOKABLE double shownTimeIn(QQuickItem* item) const
    {
        if (!item || !item->window())
            return -1;
        const QImage window = item->window()->grabWindow();
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const std::optional<qint64> ms = TimeBarcode::read(window, rect);
        return ms ? double(*ms) : -1;
    }

    // Saves the whole window of the item, pop-ups included, under the build tree's
    // tests/screenshots; the file's path, or empty on failure.
    Q_INVOKABLE QString saveWindow(QQuickItem* item, const QString& name) const
    {
        if (!item || !item->window())
            return QString();
        const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        return item->window()->grabWindow().save(path) ? path : QString();
    }

    // Counts the saves of the project open now, from here on.
    Q_INVOKABLE void watchSaves()
    {
        disconnect(m_savesConnection);
        m_saves = 0;
        if (RecordMetadata* project = m_editor->openProjectMetadata())
            m_savesConnection = connect(project, &RecordMetadata::saved, this, [this] { ++m_saves; });
    }
    Q_INVOKABLE int saves() const { return m_saves; }

private:
    KorvantaEditor* m_editor;
    QTemporaryDir m_dir;
    int m_projects = 0;
    int m_saves = 0;
    QMetaObject::Connection m_savesConnection;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral(KORVANTA_QML_DIR));
        // As the editor sets its engine up.
        EditorQmlContext::Services services;
        services.editor = &m_editor;
        services.application = qApp;
        services.debug = qEnvironmentVariableIntValue("KORVANTA_TEST_YSO_DEBUG") != 0;
        EditorQmlContext::setContextProperties(engine, services);
        EditorQmlContext::registerSingletons(services);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
        engine->rootContext()->setContextProperty(QStringLiteral("editor"), &m_editor);
    }
    void cleanupTestCase() { m_editor.closeProject(); }

private:
    KorvantaEditor m_editor;
    TimelineFixture m_fixture{&m_editor};
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Setup setup;
    const int result = quick_test_main_with_setup(argc, argv, KORVANTA_QUICK_TEST_NAME, KORVANTA_QUICK_TEST_DIR, &setup);
    pinLoadedGlDrivers();
    return result;
}

#include "TimelineQuickTestMain.moc"
