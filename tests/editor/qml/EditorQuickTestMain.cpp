// Qt Quick Test main for the editor's documents: the engine is set up as the editor's start-up
// sets it up, with a real editing facade, and a fixture that makes projects, opens them and
// counts what the documents do with them.
#include "editing/KorvantaEditor.h"
#include "subtitles/SubtitleGenerator.h"
#include "project/HistoryListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "startup/EditorQmlContext.h"
#include "undo/UndoManager.h"
#include "BarcodeProject.h"
#include "EngineRecording.h"
#include "GlDriverPin.h"
#include "MediaProbe.h"
#include "OpenedUrls.h"
#include "TimeBarcode.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QQmlContext>
#include <QProcess>
#include <QQmlEngine>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtQuickTest/quicktest.h>

namespace {

// Stands in for the record service client: the signals the main window handles and the
// announcement it makes, counted.
class FakeRecordClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int notifications READ notifications NOTIFY notificationsChanged)
public:
    int notifications() const { return m_notifications; }
    Q_INVOKABLE void notifyHistoryListChanged()
    {
        ++m_notifications;
        emit notificationsChanged();
    }
signals:
    void notificationsChanged();
    void historyListChanged();
    void activateWindowRequested();

private:
    int m_notifications = 0;
};

// Stands in for the usage-event object: each call, with how many arguments it was given.
class UsageRecorder : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void sendInfo(const QString& window, const QString& activity) { record("plain", 2, window, activity, {}, {}); }
    Q_INVOKABLE void sendInfo(const QString& window, const QString& activity, const QVariantMap& attributes)
    {
        record("plain", 3, window, activity, attributes, {});
    }
    Q_INVOKABLE void sendInfo(const QString& window, const QString& activity, const QVariantMap& attributes,
                              const QString& source)
    {
        record("plain", 4, window, activity, attributes, source);
    }
    Q_INVOKABLE void sendInfoEx(const QString& window, const QString& activity, const QVariantMap& attributes)
    {
        record("extended", 3, window, activity, attributes, {});
    }
    // Every call so far: {form, arguments, window, activity, attributes, source}.
    Q_INVOKABLE QVariantList calls() const { return m_calls; }
    Q_INVOKABLE void clear() { m_calls.clear(); }

private:
    void record(const char* form, int arguments, const QString& window, const QString& activity,
                const QVariantMap& attributes, const QString& source)
    {
        m_calls.append(QVariantMap{{QStringLiteral("form"), QString::fromLatin1(form)},
                                   {QStringLiteral("arguments"), arguments},
                                   {QStringLiteral("window"), window},
                                   {QStringLiteral("activity"), activity},
                                   {QStringLiteral("attributes"), attributes},
                                   {QStringLiteral("source"), source}});
    }

    QVariantList m_calls;
};

class EditorFixture : public QObject
{
    Q_OBJECT
public:
    explicit EditorFixture(KorvantaEditor* editor) : m_editor(editor) { qApp->installEventFilter(this); }

    void setEngine(QQmlEngine* engine) { m_engine = engine; }

    // Makes a project (a larger canvas than the preview keeps on a software renderer when
    // large is true) and opens it as the start-up does; the open's result.
    Q_INVOKABLE bool openNewProject(bool large)
    {
        startOver();
        BarcodeProject::Options options;
        if (large) {
            options.screenSize = QSize(2560, 1440);
            options.canvasSize = QSize(2560, 1440);
        }
        options.durationMs = 3000;
        options.slices = {{0, 3000, 1.0}};
        const bool made = m_project.create(m_dir->path(), options);
        return open(made ? m_project.projectPath() : QString(), QStringLiteral("Demo"));
    }

    // Records the first display with a red window at a known place through the recording
    // engine and opens the project, with one slice of all of it as the timeline would make.
    Q_INVOKABLE bool openRecordedProject()
    {
        startOver();
        const QString path = EngineRecording::recordDisplay(m_dir->path(), 2500, QColor(220, 30, 30),
                                                            QRect(640, 360, 640, 360));
        if (!open(path, QStringLiteral("Recorded")))
            return false;
        RecordMetadata* project = m_editor->openProjectMetadata();
        project->videoClipListModel()->insert(0, {{QStringLiteral("elementId"), QStringLiteral("whole")},
                                                  {QStringLiteral("startTime"), 0},
                                                  {QStringLiteral("endTime"), project->duration()},
                                                  {QStringLiteral("speed"), 1.0}});
        m_editor->seekToFrameByMs(0);
        return true;
    }

    // A project of the given length on a canvas of the given size, one slice of all of it.
    Q_INVOKABLE bool openSizedProject(int durationMs, int canvasWidth, int canvasHeight)
    {
        startOver();
        BarcodeProject::Options options;
        options.screenSize = QSize(canvasWidth, canvasHeight);
        options.canvasSize = QSize(canvasWidth, canvasHeight);
        options.durationMs = durationMs;
        options.slices = {{0, durationMs, 1.0}};
        options.systemClicksMs = {};
        options.microphoneClicksMs = {};
        options.withCamera = false;
        const bool made = m_project.create(m_dir->path(), options);
        return open(made ? m_project.projectPath() : QString(), QStringLiteral("Sized"));
    }

    Q_INVOKABLE QStringList generatorLanguages() const
    {
        return m_editor->subtitleGenerator() ? m_editor->subtitleGenerator()->optionLanguages() : QStringList();
    }

    // A folder of the test's own for exported files, and what lies in it.
    Q_INVOKABLE QString outputFolder() const { return m_dir->filePath(QStringLiteral("exported")); }
    Q_INVOKABLE QStringList outputFiles() const
    {
        return QDir(outputFolder()).entryList(QDir::Files, QDir::Name);
    }
    // What ffprobe reads of a file: its video codec and size, its audio codec and its length.
    Q_INVOKABLE QVariantMap probe(const QString& path) const
    {
        const MediaProbe media = MediaProbe::probe(path, true);
        const MediaProbe::Stream* video = media.firstOfType(QStringLiteral("video"));
        const MediaProbe::Stream* audio = media.firstOfType(QStringLiteral("audio"));
        return {{QStringLiteral("ok"), media.ok},
                {QStringLiteral("videoCodec"), video ? video->codecName : QString()},
                {QStringLiteral("width"), video ? video->width : 0},
                {QStringLiteral("height"), video ? video->height : 0},
                {QStringLiteral("frames"), video ? video->frameCount : 0},
                {QStringLiteral("audioCodec"), audio ? audio->codecName : QString()},
                {QStringLiteral("duration"), media.duration}};
    }
    // The "file:" addresses the program asked the desktop to open, as local paths.
    Q_INVOKABLE QStringList openedPaths() const
    {
        QStringList paths;
        for (const QUrl& url : m_opened.urls)
            paths.append(url.toLocalFile());
        return paths;
    }

    Q_INVOKABLE void failOpen()
    {
        startOver();
        watchSaves();
        EditorQmlContext::setProjectOpenSuccess(m_engine, false);
    }

    // Keys as the window system delivers them to that window (the test case's own key
    // functions reach only the test's window).
    Q_INVOKABLE void keyClick(QObject* window, int key, int modifiers = 0)
    {
        if (auto* target = qobject_cast<QWindow*>(window))
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    Q_INVOKABLE void standardKey(QObject* window, int standardKey)
    {
        if (auto* target = qobject_cast<QWindow*>(window))
            QTest::keySequence(target, QKeySequence(QKeySequence::StandardKey(standardKey)));
    }

    // Where the window lay when it was first shown; empty for one not shown since the last
    // forgetShownWindows.
    Q_INVOKABLE QRect firstShownGeometry(QObject* window) const { return m_firstShownGeometries.value(window); }
    Q_INVOKABLE void forgetShownWindows() { m_firstShownGeometries.clear(); }

    Q_INVOKABLE int saves() const { return m_saves; }
    Q_INVOKABLE QString projectPath() const { return m_projectPath; }
    Q_INVOKABLE QString savedProjectName() const
    {
        RecordMetadata saved;
        return saved.load(m_projectPath) ? saved.projectName() : QString();
    }
    Q_INVOKABLE QString historyName() const
    {
        HistoryListModel* history = m_editor->historyListModel();
        for (int row = 0; row < history->rowCount(); ++row) {
            const QVariantMap entry = history->get(row);
            if (entry.value(QStringLiteral("filePath")).toString() == m_projectPath)
                return entry.value(QStringLiteral("projectName")).toString();
        }
        return QString();
    }
    // Moves the project's folder away (and back), as a removed or unmounted folder; a file
    // takes its name meanwhile, so nothing can make the folder again.
    Q_INVOKABLE bool hideProjectFolder(bool hide)
    {
        const QString folder = QFileInfo(m_projectPath).path();
        const QString away = folder + QStringLiteral("-gone");
        if (hide) {
            QFile blocker(folder);
            return QDir().rename(folder, away) && blocker.open(QIODevice::WriteOnly);
        }
        return QFile::remove(folder) && QDir().rename(away, folder);
    }
    // Starts recording what reaches the test sink's monitor; quietPeak() then tells the loudest
    // sample heard since, from 0 to 1.
    Q_INVOKABLE bool listenToSink()
    {
        m_listener = std::make_unique<QProcess>();
        m_listener->start(QStringLiteral("parec"), {"-d", "korvanta_null.monitor", "--format=s16le",
                                                    "--rate=48000", "--channels=1", "--latency-msec=50"});
        return m_listener->waitForStarted(5000);
    }
    Q_INVOKABLE double heardPeak()
    {
        if (!m_listener)
            return -1;
        m_listener->waitForReadyRead(200);
        const QByteArray samples = m_listener->readAllStandardOutput();
        m_listener->kill();
        m_listener->waitForFinished(5000);
        m_listener.reset();
        int peak = 0;
        for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
            const qint16 sample = qint16(quint8(samples[i]) | (quint8(samples[i + 1]) << 8));
            peak = std::max(peak, std::abs(int(sample)));
        }
        return peak / 32768.0;
    }

    // The whole screen, for what lies in windows of their own (menus, other windows).
    Q_INVOKABLE void grabScreen(const QString& name) const
    {
        QGuiApplication::primaryScreen()->grabWindow(0).save(screenshotPath(name));
    }
    // Where the crop dialog keeps its still: this user's cache folder, removed here as on a
    // fresh profile.
    Q_INVOKABLE QString freshCropStillPath() const
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir(cache).removeRecursively();
        return cache + QStringLiteral("/Korvanta_crop_preview.png");
    }
    // The recording time a picture file shows as it stands and turned upside down:
    // {upright, flipped}, -1 where no time can be read.
    Q_INVOKABLE QVariantMap pictureTimes(const QString& path) const { return timesIn(QImage(path)); }
    // The same for what an item shows on screen, read from its window.
    Q_INVOKABLE QVariantMap shownTimes(QQuickItem* item) const
    {
        if (!item || !item->window())
            return timesIn(QImage());
        const QImage window = item->window()->grabWindow();
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const qreal ratio = window.devicePixelRatio();
        return timesIn(window.copy(QRectF(rect.topLeft() * ratio, rect.size() * ratio).toRect()));
    }
    Q_INVOKABLE bool fileExists(const QString& path) const { return QFileInfo::exists(path); }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name + QStringLiteral(".png");
    }

private:
    static QVariantMap timesIn(const QImage& picture)
    {
        const auto read = [](const QImage& image) {
            const std::optional<qint64> ms = image.isNull() ? std::nullopt : TimeBarcode::read(image, QRectF(image.rect()));
            return ms ? double(*ms) : -1.0;
        };
        return {{QStringLiteral("upright"), read(picture)}, {QStringLiteral("flipped"), read(picture.mirrored(false, true))}};
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && !m_firstShownGeometries.contains(window))
                m_firstShownGeometries.insert(window, window->geometry());
        }
        return false;
    }

    void startOver()
    {
        m_editor->closeProject();
        UndoManager::instance()->clear();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    // Opens the project as the start-up does, lists it in the history and counts its saves.
    bool open(const QString& path, const QString& historyName)
    {
        m_projectPath = path;
        const bool opened = !path.isEmpty() && m_editor->openProject(path);
        if (opened)
            m_editor->historyListModel()->addHistory(path, historyName);
        pinLoadedGlDrivers();
        watchSaves();
        EditorQmlContext::setProjectOpenSuccess(m_engine, opened);
        return opened;
    }

    void watchSaves()
    {
        m_saves = 0;
        if (RecordMetadata* project = m_editor->openProjectMetadata())
            connect(project, &RecordMetadata::saved, this, [this] { ++m_saves; });
    }

    KorvantaEditor* m_editor;
    QQmlEngine* m_engine = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_listener;
    BarcodeProject m_project;
    OpenedUrls m_opened;
    QString m_projectPath;
    int m_saves = 0;
    QHash<const QObject*, QRect> m_firstShownGeometries;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral(KORVANTA_QML_DIR));
        EditorQmlContext::addImports(engine);
        EditorQmlContext::Services services;
        services.recordClient = &m_recordClient;
        services.editor = &m_editor;
        services.application = qApp;
        services.projectPath = QStringLiteral("unset");
        EditorQmlContext::setContextProperties(engine, services);
        EditorQmlContext::registerSingletons(services);
        EditorQmlContext::setProjectOpenSuccess(engine, false);
        m_fixture.setEngine(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
        engine->rootContext()->setContextProperty(QStringLiteral("recordClient"), &m_recordClient);
        engine->rootContext()->setContextProperty(QStringLiteral("gKorvantaInfoEvent"), &m_usage);
        engine->rootContext()->setContextProperty(QStringLiteral("usage"), &m_usage);
    }
    void cleanupTestCase() { m_editor.closeProject(); }

private:
    KorvantaEditor m_editor;
    FakeRecordClient m_recordClient;
    UsageRecorder m_usage;
    EditorFixture m_fixture{&m_editor};
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program registers the glyph font at start-up; so does its test.
    QFontDatabase::addApplicationFont(QStringLiteral(":/KorvantaUtilsUI/fonts/iconfont.ttf"));
    Setup setup;
    const int result = quick_test_main_with_setup(argc, argv, KORVANTA_QUICK_TEST_NAME,
                                                  KORVANTA_QUICK_TEST_DIR, &setup);
    pinLoadedGlDrivers();
    return result;
}

#include "EditorQuickTestMain.moc"
