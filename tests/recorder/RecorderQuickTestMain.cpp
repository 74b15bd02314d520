// Qt Quick Test main for the recorder's documents: the real recording engine registered as
// the start-up registers it, the recorder's own types, the root-context objects the documents
// use (a usage-event log stands in for gKorvantaInfoEvent, a pointer the tests can move), the
// first screen at scale 2, and windows of three other programs for the window gallery (one
// without an icon of its own).
#include "CCursorWindowRect.h"
#include "RecorderQmlTypes.h"
#include "capture/ScreenCapture.h"
#include "recording/KorvantaEngine.h"
#include "sources/KorvantaImageProvider.h"
#include "services/OkuSettings.h"

#include "TestEnvironment.h"
#include "TestWindow.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QQmlContext>
#include <QScreen>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantList>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <vector>

namespace {

// Every usage event the documents send, in order.
class UsageEventLog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList events READ events NOTIFY eventsChanged)

public:
    QVariantList events() const { return m_events; }

    Q_INVOKABLE void sendInfo(const QString& window, const QString& activity, const QVariantMap& attributes = {},
                              const QString& source = {})
    {
        record(QStringLiteral("info"), window, activity, attributes, source);
    }
    Q_INVOKABLE void sendInfoEx(const QString& window, const QString& activity, const QVariantMap& attributes = {},
                                const QString& source = {})
    {
        record(QStringLiteral("ex"), window, activity, attributes, source);
    }
    Q_INVOKABLE void clear()
    {
        m_events.clear();
        emit eventsChanged();
    }

signals:
    void eventsChanged();

private:
    void record(const QString& kind, const QString& window, const QString& activity, const QVariantMap& attributes,
                const QString& source)
    {
        m_events.append(QVariantMap{{QStringLiteral("kind"), kind},
                                    {QStringLiteral("window"), window},
                                    {QStringLiteral("activity"), activity},
                                    {QStringLiteral("attributes"), attributes},
                                    {QStringLiteral("source"), source}});
        emit eventsChanged();
    }

    QVariantList m_events;
};

// With KORVANTA_SCREENSHOT_DIR set, takes a picture of each screen as the X server shows it
// at the moments the tests name, for a person to look at; does nothing otherwise.
class ScreenShooter : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void shoot(const QString& name) const
    {
        const QString dir = QString::fromLocal8Bit(qgetenv("KORVANTA_SCREENSHOT_DIR"));
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i)
            ScreenCapture::grabScreenOnce(screens.at(i)->name())
                .save(QStringLiteral("%1/%2-%3.png").arg(dir, name).arg(i + 1));
    }
};

// Moves the real pointer, so that the X server sends the windows their leave and enter events
// (a test's synthetic moves never leave a window).
class Pointer : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void moveTo(int x, int y) const { QCursor::setPos(x, y); }
};

// The test helper under another program's name, so the gallery sees two applications.
QString helperNamed(const QString& name)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/apps");
    const QString path = dir + QLatin1Char('/') + name;
    if (!QFile::exists(path)) {
        QDir().mkpath(dir);
        QFile::copy(TestEnvironment::helperPath(QStringLiteral("korvanta_testwindow")), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral(KORVANTA_QML_DIR));
        engine->addImageProvider(QStringLiteral("korvanta"), new KorvantaImageProvider());
        RecorderQmlTypes::registerTypes();
        if (!m_engine) {
            m_engine = std::make_unique<KorvantaEngine>();
            m_engine->historyListModel()->setStoragePath(m_dir.filePath(QStringLiteral("history")));
            m_engine->setRecordOutputDir(m_dir.path());
            KorvantaEngine::registerQmlSingleton(m_engine.get());
        }
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("gCursorWindowRect"), &m_cursorWindowRect);
        context->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
        context->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), &m_events);
        context->setContextProperty(QStringLiteral("debugMode"), false);
        context->setContextProperty(QStringLiteral("usageEvents"), &m_events);
        context->setContextProperty(QStringLiteral("screenShooter"), &m_shooter);
        context->setContextProperty(QStringLiteral("pointer"), &m_pointer);
        // Which private X server layout the tests run on (tst_PickingOnRetinaScreens); empty on
        // the shared one.
        context->setContextProperty(QStringLiteral("retinaLayout"), qEnvironmentVariable("KORVANTA_RETINA_LAYOUT"));
    }
    void cleanupTestCase() { m_windows.clear(); }

public:
    void showOtherPrograms()
    {
        const struct
        {
            const char* program;
            const char* title;
            QColor color;
            QRect geometry;
            bool icon;
        } windows[] = {
            {"alpha_viewer", "alpha window", QColor(200, 60, 60), QRect(2000, 600, 320, 200), true},
            {"beta_viewer", "beta window", QColor(60, 60, 200), QRect(2400, 600, 320, 200), true},
            {"gamma_viewer", "gamma window", QColor(60, 160, 60), QRect(2800, 600, 320, 200), false},
        };
        for (const auto& w : windows) {
            TestWindow::Options options;
            options.title = QString::fromLatin1(w.title);
            options.color = w.color;
            options.geometry = w.geometry;
            options.program = helperNamed(QString::fromLatin1(w.program));
            options.icon = w.icon;
            auto window = std::make_unique<TestWindow>(options);
            if (window->show())
                m_windows.push_back(std::move(window));
        }
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<KorvantaEngine> m_engine;
    CCursorWindowRect m_cursorWindowRect;
    UsageEventLog m_events;
    ScreenShooter m_shooter;
    Pointer m_pointer;
    std::vector<std::unique_ptr<TestWindow>> m_windows;
};

} // namespace

int main(int argc, char** argv)
{
    // Logical and pixel rectangles differ on the first screen, unless the caller chose.
    if (qEnvironmentVariableIsEmpty("QT_SCREEN_SCALE_FACTORS"))
        qputenv("QT_SCREEN_SCALE_FACTORS", "2;1");
    QApplication app(argc, argv);
    // The start-up registers the kit's fonts; the documents draw their glyphs with them.
    for (const char* font : {"iconfont.ttf", "Inter-Medium.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/KorvantaUtilsUI/fonts/") + QLatin1String(font));
    Setup setup;
    if (qEnvironmentVariableIsEmpty("KORVANTA_RETINA_LAYOUT"))
        setup.showOtherPrograms();
    return quick_test_main_with_setup(argc, argv, KORVANTA_QUICK_TEST_NAME, KORVANTA_QUICK_TEST_DIR, &setup);
}

#include "RecorderQuickTestMain.moc"
