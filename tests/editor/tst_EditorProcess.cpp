// The editor program as the recorder and users start it: exit statuses, one editor per
// project, a broken installation, the splash while a long project opens, and the first
// pictures its preview shows.
#include "BarcodeProject.h"
#include "GlDriverPin.h"
#include "ImageDifference.h"
#include "RecorderProcess.h"
#include "LogMessageHandler.h"
#include "TimeBarcode.h"
#include "capture/FrameData.h"
#include "editing/KorvantaEditor.h"
#include "editing/PreviewOutputGeometry.h"
#include "project/HistoryListModel.h"
#include "project/RecordMetadata.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QScreen>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

namespace {

QString screenshotPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Output of a command line tool, trimmed; empty when it failed.
QString tool(const QString& program, const QStringList& arguments)
{
    QByteArray output;
    if (TestEnvironment::run(program, arguments, &output, 15000) != 0)
        return QString();
    return QString::fromUtf8(output).trimmed();
}

// A shown window of that process and size, as an X id; 0 when there is none.
WId shownWindowOfSize(qint64 pid, QSize size)
{
    const QString ids = tool(QStringLiteral("xdotool"),
                             {"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString geometry = tool(QStringLiteral("xdotool"), {"getwindowgeometry", id});
        if (geometry.contains(QStringLiteral("Geometry: %1x%2").arg(size.width()).arg(size.height())))
            return id.toULongLong();
    }
    return 0;
}

// The visible windows of that process whose title matches exactly, as X ids.
QStringList visibleWindows(qint64 pid, const QString& title)
{
    return tool(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                                            "--name", "^" + title + "$"})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The open-error box (an untitled window of the kit) of that process.
QStringList errorBoxes(qint64 pid)
{
    return visibleWindows(pid, QStringLiteral("OkuWindow"));
}

// The main window of that process once it is shown; empty when none came in time.
QString waitForMainWindow(qint64 pid)
{
    QStringList windows;
    TestEnvironment::waitFor([&] {
        windows = visibleWindows(pid, QStringLiteral("Korvanta Editor"));
        return !windows.isEmpty();
    }, 20000);
    return windows.value(0);
}

// The name the history store holds for that project.
QString historyName(const QString& project)
{
    HistoryListModel history(HistoryListModel::defaultStoragePath(), nullptr);
    for (int row = 0; row < history.rowCount(); ++row) {
        const QVariantMap entry = history.get(row);
        if (entry.value(QStringLiteral("filePath")).toString() == project)
            return entry.value(QStringLiteral("projectName")).toString();
    }
    return QString();
}

constexpr QRgb kStageColour = 0xf2f2f2;

// The preview item's place in a picture of the maximised editor: inside the stage, a
// rectangle of the stage colour with a 1-pixel border, 2 pixels in from the border. Empty
// while no stage is laid out.
QRect previewItemIn(const QImage& screen)
{
    constexpr QRgb border = 0xe6e6e6;
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    const auto is = [&](int x, int y, QRgb colour) { return (image.pixel(x, y) & 0xffffff) == colour; };
    // Down a column just inside the stage's left edge: its top and bottom borders.
    const int x = 40;
    int top = -1, bottom = -1;
    for (int y = 40; y + 1 < image.height() && bottom < 0; ++y) {
        if (top < 0 && is(x, y, border) && is(x, y + 1, kStageColour))
            top = y;
        else if (top >= 0 && is(x, y, border) && is(x, y - 1, kStageColour))
            bottom = y;
    }
    if (top < 0 || bottom - top < 100)
        return QRect();
    // Along its middle row: the left and right borders.
    const int y = (top + bottom) / 2;
    int left = -1, right = -1;
    for (int i = 0; i < x; ++i)
        if (is(i, y, border))
            left = i;
    for (int i = image.width() - 1; i > x && right < 0; --i)
        if (is(i, y, border) && is(i - 1, y, kStageColour))
            right = i;
    if (left < 0 || right < 0)
        return QRect();
    return QRect(QPoint(left + 2, top + 2), QPoint(right - 2, bottom - 2));
}

QString editorProgram()
{
    return qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/bin/KorvantaEditUI");
}

class EditorProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(editorProgram()));
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        for (auto& process : m_running) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Runs the editor to its end; its exit status (-1 when it did not end in time).
    int run(const QStringList& arguments, const QString& workingDir = QString(), int timeoutMs = 20000)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingDir.isEmpty())
            process.setWorkingDirectory(workingDir);
        process.start(editorProgram(), arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Starts an editor that is expected to stay; true when it is still running after a while.
    bool startAndStay(const QStringList& arguments, const QString& workingDir = QString())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingDir.isEmpty())
            process->setWorkingDirectory(workingDir);
        process->start(editorProgram(), arguments);
        const bool stayed = process->waitForStarted() && !process->waitForFinished(4000);
        m_running.push_back(std::move(process));
        return stayed;
    }

    // The last editor started shows its main window and no open-error box.
    bool lastOpenedItsProject()
    {
        const qint64 pid = m_running.back()->processId();
        if (waitForMainWindow(pid).isEmpty())
            return false;
        QTest::qWait(1000);
        return errorBoxes(pid).isEmpty();
    }

    // A project of two seconds, or a long one at a low frame rate.
    QString makeProject(const QString& name, qint64 durationMs = 2000)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        BarcodeProject project;
        BarcodeProject::Options options;
        options.durationMs = durationMs;
        options.slices = {{0, durationMs, 1.0}};
        options.fps = durationMs > 60000 ? 5 : 30;
        options.withCamera = false;
        return project.create(folder, options) ? project.projectPath() : QString();
    }

    // Lists the project in the history and starts the recorder, ready to take an editor's
    // registration; recorderLog() holds what is logged from here on.
    void startRecorderListing(RecorderProcess& recorder, const QString& project, const QString& name)
    {
        {
            HistoryListModel history(HistoryListModel::defaultStoragePath(), nullptr);
            ASSERT_TRUE(history.addHistory(project, name));
        }
        m_logStart = TestEnvironment::readFile(RecorderProcess::todaysLog()).size();
        ASSERT_TRUE(recorder.start());
        ASSERT_NE(recorder.waitForWindow(QStringLiteral("Korvanta")), 0u);
        ASSERT_TRUE(TestEnvironment::waitFor(
            [&] { return recorderLog().contains("[RecordServiceSourceImpl] Host initialized"); }, 10000));
    }
    QByteArray recorderLog() const { return TestEnvironment::readFile(RecorderProcess::todaysLog()).mid(m_logStart); }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_running;
    qsizetype m_logStart = 0;
};

TEST_F(EditorProcessTest, RefusesWithoutAUsableProject)
{
    const QString folder = m_dir.filePath(QStringLiteral("x.korvanta"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile mp4(m_dir.filePath(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(mp4.open(QIODevice::WriteOnly));
    mp4.close();
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
    };
    const QList<Case> cases = {
        {"no project", {}, 2},
        {"another extension", {"--project", "", mp4.fileName()}, 2},
        {"missing file", {"--project", m_dir.filePath("missing.korvanta")}, 3},
        {"a folder named like a project", {"--project", folder}, 3},
        {"a bare folder", {folder}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.arguments), c.status);
    }
}

TEST_F(EditorProcessTest, OneEditorPerProjectWhateverItsName)
{
    const QString project = makeProject(QStringLiteral("one"));
    ASSERT_FALSE(project.isEmpty());
    // Blanks around the path are not part of it: the lock is the trimmed path's.
    ASSERT_TRUE(startAndStay({"--project", "  " + project + "  ", "--server", ""}));
    EXPECT_TRUE(lastOpenedItsProject()) << "the trimmed path opens";
    EXPECT_EQ(run({"--project", project}), 1);
    // The application object makes its own folder current, so a relative path is read from there.
    const QString relative = QDir(QFileInfo(editorProgram()).path()).relativeFilePath(project);
    ASSERT_TRUE(QDir::isRelativePath(relative));
    EXPECT_EQ(run({"--project", relative}), 1) << "a relative path";
    const QString link = m_dir.filePath(QStringLiteral("link.korvanta"));
    ASSERT_TRUE(QFile::link(project, link));
    EXPECT_EQ(run({link}), 1) << "a symbolic link, as a bare argument";

    // Another project opens beside it.
    const QString other = makeProject(QStringLiteral("two"));
    ASSERT_TRUE(startAndStay({"--project", other}));
}

TEST_F(EditorProcessTest, BareArgumentsOfAnyCaseFirstOneWins)
{
    const QString first = makeProject(QStringLiteral("first"));
    const QString second = makeProject(QStringLiteral("second"));
    const QString upper = QFileInfo(first).path() + QStringLiteral("/FIRST.KORVANTA");
    ASSERT_TRUE(QFile::rename(first, upper));
    ASSERT_TRUE(startAndStay({"--project", "", upper, second}));
    EXPECT_TRUE(lastOpenedItsProject());
    EXPECT_EQ(run({"--project", upper}), 1) << "the first bare argument is open";
    ASSERT_TRUE(startAndStay({"--project", second})) << "the second is not";
}

TEST_F(EditorProcessTest, DebugSwitchReachesTheDocumentsAndTheSettings)
{
    const QString log = LogMessageHandler::logFolderPath()
        + QStringLiteral("/%1.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    const QString project = makeProject(QStringLiteral("debug"));
    ASSERT_TRUE(startAndStay({"--project", project, "--debug"}));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << log.toStdString();
    EXPECT_TRUE(file.readAll().contains("[App] debug mode: YSO_DEBUG true settings flag true"));
}

TEST_F(EditorProcessTest, MainDocumentWithoutModulesEndsWith255)
{
    // A copy of the program without the Resources folder beside it finds none of its QML
    // modules, so the main document yields no root object.
    const QString bin = m_dir.filePath(QStringLiteral("broken/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(editorProgram(), bin + QStringLiteral("/KorvantaEditUI")));
    const QString project = makeProject(QStringLiteral("three"));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(bin + QStringLiteral("/KorvantaEditUI"), {"--project", project});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 255);
}

TEST_F(EditorProcessTest, AProjectThatFailsToOpenShowsTheBoxAndOkEndsTheEditor)
{
    const QString project = m_dir.filePath(QStringLiteral("broken.korvanta"));
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not a project");
    file.close();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(editorProgram(), {"--project", project});
    ASSERT_FALSE(waitForMainWindow(process.processId()).isEmpty());
    QStringList boxes;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        boxes = errorBoxes(process.processId());
        return !boxes.isEmpty();
    }, 10000)) << "no error box";
    // OK is the one button, centred, 32 high, its bottom 20 above the panel's, which lies 16
    // inside the window: click it once it is drawn.
    const QString geometry = tool(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", boxes.first()});
    QMap<QString, int> values;
    for (const QString& line : geometry.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    const QPoint ok(values.value("X") + values.value("WIDTH") / 2, values.value("Y") + values.value("HEIGHT") - 16 - 20 - 16);
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QColor c = QGuiApplication::primaryScreen()->grabWindow(0, ok.x(), ok.y(), 1, 1).toImage().pixelColor(0, 0);
        return c.blue() > c.red() + 80;
    }, 10000)) << "the OK button is drawn where it belongs";
    QGuiApplication::primaryScreen()->grabWindow(0).save(screenshotPath(QStringLiteral("editor-open-error-process")));
    tool(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(ok.x()), QString::number(ok.y())});
    QTest::qWait(200);
    tool(QStringLiteral("xdotool"), {"click", "1"});
    ASSERT_TRUE(process.waitForFinished(5000)) << "OK ends the editor";
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(EditorProcessTest, RegistersWithTheRecorderAndAnnouncesARename)
{
    const QString project = makeProject(QStringLiteral("renamed"));
    RecorderProcess recorder;
    ASSERT_NO_FATAL_FAILURE(startRecorderListing(recorder, project, QStringLiteral("Before")));
    const auto log = [this] { return recorderLog(); };
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // An empty address is the recorder's own.
    process->start(editorProgram(), {"--project", project, "--server", ""});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return log().contains("[RecordServiceSourceImpl] Client registered:"); }, 20000))
        << "the editor registers with the recorder";
    EXPECT_TRUE(log().contains(project.toUtf8()));

    QString window;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        window = tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Korvanta Editor$"});
        return !window.isEmpty();
    }, 20000));
    QTest::qWait(1500);
    // The name sits at the left of the bar above the preview: click it, type, Return.
    tool(QStringLiteral("xdotool"), {"mousemove", "--sync", "40", "84"});
    tool(QStringLiteral("xdotool"), {"click", "1"});
    QTest::qWait(300);
    tool(QStringLiteral("xdotool"), {"key", "ctrl+a"});
    tool(QStringLiteral("xdotool"), {"type", "--delay", "20", "Renamed by hand"});
    tool(QStringLiteral("xdotool"), {"key", "Return"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return log().contains("[RecordServiceSourceImpl] History list changed"); }, 10000))
        << "the rename reaches the recorder";
    RecordMetadata saved;
    ASSERT_TRUE(saved.load(project));
    EXPECT_EQ(saved.projectName(), QStringLiteral("Renamed by hand"));
    EXPECT_EQ(historyName(project), QStringLiteral("Renamed by hand")) << "the history entry is renamed";

    // Closing ends the editor at once, also while the preview plays.
    tool(QStringLiteral("xdotool"), {"key", "space"});
    QTest::qWait(500);
    tool(QStringLiteral("xdotool"), {"mousemove", "--sync", "28", "24"});
    QTest::qWait(200);
    tool(QStringLiteral("xdotool"), {"click", "1"});
    ASSERT_TRUE(process->waitForFinished(5000));
    EXPECT_EQ(process->exitCode(), 0);

    // The recorder reloaded its history: its history window, from the tray's menu (the seventh
    // entry from the bottom), shows the new name.
    ASSERT_TRUE(recorder.chooseTrayEntry(7));
    const quint32 historyWindow = recorder.waitForWindow(QStringLiteral("History project"));
    ASSERT_NE(historyWindow, 0u);
    QTest::qWait(1000);
    QGuiApplication::primaryScreen()->grabWindow(0).save(screenshotPath(QStringLiteral("recorder-history-after-rename")));
    recorder.kill();
}

// The editor as the recorder starts it after a recording whose last seconds hold a zoom step,
// with the pointer left where the recording bar's stop button was: over the end of the
// timeline once the editor is maximised. Each picture the preview shows in its first 3 s is
// the frame composed at the play head, 00:00, fitted into the preview item.
TEST_F(EditorProcessTest, FirstPicturesAreTheFrameAtThePlayHeadAtTheItemsSize)
{
    const QString folder = m_dir.filePath(QStringLiteral("zoomed-end"));
    QDir().mkpath(folder);
    BarcodeProject fixture;
    BarcodeProject::Options options;
    options.durationMs = 12000;
    options.slices = {{0, 12000, 1.0}};
    options.withCamera = false;
    ASSERT_TRUE(fixture.create(folder, options));
    const QString project = fixture.projectPath();
    {
        // As a recording's clicks leave it: a step from 72 % of the length to nearly its end.
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        json.insert(QStringLiteral("zoomEvents"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("zoom_end")},
                                           {QStringLiteral("startTime"), 8650},
                                           {QStringLiteral("endTime"), 11700},
                                           {QStringLiteral("zoom"), 2},
                                           {QStringLiteral("isActive"), true}}});
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json).toJson());
    }

    // The frame at 0 as the preview composes it.
    QImage atZero;
    {
        KorvantaEditor editor;
        ASSERT_TRUE(editor.openProject(project));
        pinLoadedGlDrivers();
        bool shown = false;
        QObject receiver;
        QObject::connect(&editor, &KorvantaEditor::updateFrame, &receiver, [&](FrameData* frame) {
            shown = true;
            delete frame;
        });
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return shown; }, 10000));
        const QString url = editor.getCurrentPreviewFrameImageUrl(true);
        atZero = QImage::fromData(QByteArray::fromBase64(url.mid(22).toLatin1()), "PNG");
        editor.closeProject();
    }
    ASSERT_FALSE(atZero.isNull());
    ASSERT_EQ(TimeBarcode::read(atZero, QRectF(atZero.rect())), std::optional<qint64>(0));

    // The recorder opens it from its history window through the launch a stop uses.
    RecorderProcess recorder;
    ASSERT_NO_FATAL_FAILURE(startRecorderListing(recorder, project, QStringLiteral("Zoomed end")));
    const auto log = [this] { return recorderLog(); };
    ASSERT_TRUE(recorder.chooseTrayEntry(7));
    const quint32 historyWindow = recorder.waitForWindow(QStringLiteral("History project"));
    ASSERT_NE(historyWindow, 0u);
    QTest::qWait(1000);
    const QRect history = RecorderProcess::geometry(historyWindow);
    const QPoint stopButton(1839, 972);
    RecorderProcess::click(history.topLeft() + QPoint(250, 145));
    tool(QStringLiteral("xdotool"), {"mousemove", QString::number(stopButton.x()), QString::number(stopButton.y())});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return log().contains("Editor launched (detached)"); }, 10000));
    const auto launched = QRegularExpression(QStringLiteral("Editor launched \\(detached\\), path: \"[^\"]+\" PID: (\\d+)"))
                              .match(QString::fromUtf8(log()));
    ASSERT_TRUE(launched.hasMatch());
    const qint64 editorPid = launched.captured(1).toLongLong();
    const auto endEditor = qScopeGuard([&] { ::kill(pid_t(editorPid), SIGTERM); });
    // The process is named as soon as it was forked, before its program is loaded.
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return TestEnvironment::readFile(QStringLiteral("/proc/%1/cmdline").arg(editorPid)).contains("--server");
    }, 10000));

    // From the first picture on, 3 s of the screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto grab = [&] { return screen->grabWindow(0, 0, 0, 1920, 1080).toImage(); };
    QImage shot;
    QRect item;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        shot = grab();
        item = previewItemIn(shot);
        return item.isValid() && (shot.pixel(item.center()) & 0xffffff) != kStageColour;
    }, 20000)) << "no picture in the preview";
    QElapsedTimer clock;
    clock.start();
    int pictures = 0;
    for (; clock.elapsed() < 3000; shot = grab(), item = previewItemIn(shot)) {
        if (!item.isValid())
            continue;
        ++pictures;
        const QImage actual = shot.copy(item);
        const PreviewOutputGeometry fit =
            PreviewOutputGeometry::compute(PreviewOutputGeometry::Fit::PreserveAspectFit, atZero.size(), item.size());
        QImage expected(item.size(), QImage::Format_RGB32);
        expected.fill(kStageColour);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(fit.target, atZero);
        }
        // The stage's rounded corners reach into the item's.
        const ImageDifference d = ImageDifference::compare(actual, expected, QRect(), 48);
        const std::optional<qint64> shows = TimeBarcode::read(actual, fit.target);
        const bool same = d.differingPixels <= d.comparedPixels / 50 && shows == std::optional<qint64>(0);
        EXPECT_TRUE(same) << "picture " << pictures << " after " << clock.elapsed() << " ms: " << d.differingPixels
                          << " of " << d.comparedPixels << " pixels differ, it shows "
                          << (shows ? QString::number(*shows).toStdString() + " ms" : std::string("no time"));
        if (!same) {
            shot.save(screenshotPath(QStringLiteral("editor-first-picture-wrong")));
            break;
        }
    }
    EXPECT_GT(pictures, 10);
    shot.save(screenshotPath(QStringLiteral("editor-first-pictures-after-3s")));
    recorder.kill();
}

TEST_F(EditorProcessTest, SplashWhileTheProjectOpensThenTheMaximisedWindow)
{
    const QString project = makeProject(QStringLiteral("splash"), 10 * 60000);
    ASSERT_FALSE(project.isEmpty());
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process->start(editorProgram(), {"--project", project});
    ASSERT_TRUE(process->waitForStarted());
    // The splash: a 320 x 158 window on screen while the project opens.
    QImage splash;
    qint64 splashAfterMs = -1;
    while (clock.elapsed() < 10000 && splash.isNull()) {
        if (const WId id = shownWindowOfSize(process->processId(), QSize(320, 158))) {
            splashAfterMs = clock.elapsed();
            splash = QGuiApplication::primaryScreen()->grabWindow(id).toImage();
        }
    }
    ASSERT_FALSE(splash.isNull()) << "no splash seen";
    std::cout << "splash on screen after " << splashAfterMs << " ms" << std::endl;
    splash.save(screenshotPath(QStringLiteral("editor-splash")));
    EXPECT_EQ(splash.size(), QSize(320, 158));

    // Then the main window, maximised.
    QString window;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        window = tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Korvanta Editor$"});
        return !window.isEmpty();
    }, 20000));
    window = window.section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return tool(QStringLiteral("xprop"), {"-id", window, "_NET_WM_STATE"}).contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    }, 10000));
    QTest::qWait(1500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(screenshotPath(QStringLiteral("editor-window-maximised")));

    // The header's close button ends the editor at once.
    tool(QStringLiteral("xdotool"), {"mousemove", "--sync", "28", "24"});
    QTest::qWait(200);
    tool(QStringLiteral("xdotool"), {"click", "1"});
    ASSERT_TRUE(process->waitForFinished(5000));
    EXPECT_EQ(process->exitCode(), 0);
}

} // namespace
