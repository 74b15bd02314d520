#include "AsUnprivilegedUser.h"
#include "CapturedMessages.h"
#include "IcewmView.h"
#include "OpenedUrls.h"
#include "PrivateSoundServer.h"
#include "PrivateXServer.h"
#include "SilentSoundServer.h"
#include "TestEnvironment.h"
#include "platform/KorvantaNativeEvent.h"
#include "platform/linux/KorvantaNativeEventLinux.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

QByteArray xprop(const QStringList& arguments)
{
    QByteArray output;
    TestEnvironment::run("xprop", arguments, &output, 10000);
    return output;
}

QStringList windowStates(const QWindow& window)
{
    const QByteArray line = xprop({"-id", QString::number(window.winId()), "_NET_WM_STATE"});
    const int equals = line.indexOf('=');
    if (equals < 0)
        return {};
    QStringList states;
    for (const QByteArray& part : line.mid(equals + 1).split(','))
        states << QString::fromLatin1(part.trimmed());
    states.sort();
    return states;
}

// The work area of the current desktop as the window manager sets it on the root window.
QRect workArea()
{
    const QByteArray line = xprop({"-root", "_NET_WORKAREA"});
    const QList<QByteArray> values = line.mid(line.indexOf('=') + 1).split(',');
    if (values.size() < 4)
        return QRect();
    return QRect(values[0].trimmed().toInt(), values[1].trimmed().toInt(), values[2].trimmed().toInt(),
                 values[3].trimmed().toInt());
}

// Changes the environment only while no probe of a bridge runs: the sound client reads it on
// the probe's thread, and a change beside a read is undefined.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        QThreadPool::globalInstance()->waitForDone();
        qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        QThreadPool::globalInstance()->waitForDone();
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(KorvantaNativeEventLinux, TheFactoryGivesTheLinuxBridge)
{
    QObject parent;
    KorvantaNativeEvent* bridge = KorvantaNativeEvent::create(&parent);
    EXPECT_NE(qobject_cast<KorvantaNativeEventLinux*>(bridge), nullptr);
    EXPECT_EQ(bridge->parent(), &parent);
}

TEST(KorvantaNativeEventLinux, EverythingGrantedOnTheTestServers)
{
    KorvantaNativeEventLinux bridge;
    CapturedMessages log;
    EXPECT_EQ(bridge.getMicrophonePermissionStatus(), 0);
    EXPECT_EQ(bridge.getCameraPermissionStatus(), 0);
    EXPECT_EQ(bridge.getScreenPermissionStatus(), 0);
    EXPECT_EQ(bridge.getAccessibilityPermissionStatus(), 0);
    EXPECT_FALSE(bridge.needAuthPermission());
    EXPECT_FALSE(bridge.clicksFromInputDevices()) << "X11 reports clicks itself";

    // Granted: the requests have nothing to ask and announce nothing.
    QSignalSpy changed(&bridge, &KorvantaNativeEvent::permissionStatusChanged);
    bridge.authMicrophone();
    bridge.authCamera();
    bridge.authAccessibility();
    bridge.authScreen();
    TestEnvironment::waitFor([] { return false; }, 50);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(log.count(QtInfoMsg, "[Perm][Linux] X11 asks no consent for screen recording"), 1);
}

TEST(KorvantaNativeEventLinux, AHungSoundServerHoldsUpNoRead)
{
    SilentSoundServer silent;
    ASSERT_TRUE(silent.start());
    EnvironmentValue server("PULSE_SERVER", silent.address().toUtf8());
    {
        KorvantaNativeEventLinux bridge;
        QSignalSpy changed(&bridge, &KorvantaNativeEvent::permissionStatusChanged);
        // No read waits, not even the first: before any answer the microphone counts as
        // granted, and the probe begun with the bridge is still asking when the read returns. A
        // server that never answers refuses nothing.
        EXPECT_EQ(bridge.getMicrophonePermissionStatus(), 0);
        EXPECT_EQ(silent.closed(), 0) << "the first read waited for the probe";
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return silent.closed() == 1; }, 5000));
        EXPECT_EQ(silent.accepted(), 1);

        // Later reads answer at once and ask again in the background: the new probe's
        // connection is still open when they have returned, and reads while it runs start no
        // other.
        EXPECT_EQ(bridge.getMicrophonePermissionStatus(), 0);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return silent.accepted() == 2; }, 5000));
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(bridge.getMicrophonePermissionStatus(), 0);
            EXPECT_FALSE(bridge.needAuthPermission());
            bridge.authMicrophone();
        }
        EXPECT_EQ(silent.closed(), 1) << "a read waited for the probe";
        EXPECT_EQ(silent.accepted(), 2);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return silent.closed() == 2; }, 5000));
        EXPECT_EQ(silent.accepted(), 2);
        EXPECT_EQ(changed.size(), 0) << "the answer stayed the same";
    }
}

TEST(KorvantaNativeEventLinux, AChangedMicrophoneAnswerIsAnnouncedQueued)
{
    PrivateSoundServer guarded({QStringLiteral("module-null-sink sink_name=guarded_sink"),
                                QStringLiteral("module-sine-source source_name=guarded_mic rate=48000")});
    ASSERT_TRUE(guarded.startWithCookie());
    QTemporaryDir dir;
    const QString clientCookie = dir.filePath("cookie");
    // Not the server's cookie: the server refuses for lack of access.
    ASSERT_WRITE(clientCookie, QByteArray(256, 'k'));
    EnvironmentValue server("PULSE_SERVER", guarded.address().toUtf8());
    EnvironmentValue cookie("PULSE_COOKIE", clientCookie.toUtf8());
    {
        KorvantaNativeEventLinux bridge;
        QSignalSpy changed(&bridge, &KorvantaNativeEvent::permissionStatusChanged);
        // The first answer, a refusal, differs from the "granted" handed out before it.
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_EQ(changed.size(), 1);
        changed.clear();
        EXPECT_EQ(bridge.getMicrophonePermissionStatus(), 1);
        EXPECT_TRUE(bridge.needAuthPermission());
        // The probe that read has begun still meets the old cookie.
        QThreadPool::globalInstance()->waitForDone();

        // The user lets the program in: the next read still gives the last answer, and the new
        // one arrives from the event loop.
        ASSERT_TRUE(TestEnvironment::replaceFile(guarded.cookiePath(), clientCookie));
        EXPECT_EQ(bridge.getMicrophonePermissionStatus(), 1);
        EXPECT_EQ(changed.size(), 0);
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_EQ(changed.size(), 1);
        EXPECT_EQ(bridge.getMicrophonePermissionStatus(), 0);
        EXPECT_FALSE(bridge.needAuthPermission());
    }
}

TEST(KorvantaNativeEventLinux, CameraStatusFollowsTheDeviceNodes)
{
    QTemporaryDir devices;
    struct Case {
        const char* what;
        QList<QPair<QString, QFile::Permissions>> nodes;
        int status;
    };
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
    const Case cases[] = {
        {"no camera", {}, 0},
        {"an unreadable node", {{"video0", {}}}, 1},
        {"one of two readable", {{"video0", {}}, {"video1", open}}, 0},
        {"other nodes do not count", {{"audio0", {}}}, 0},
    };
    KorvantaNativeEventLinux bridge;
    const QFile::Permissions listable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    for (const Case& c : cases) {
        QDir(devices.path()).removeRecursively();
        QDir().mkpath(devices.path());
        QFile::setPermissions(devices.path(), listable);
        for (const auto& node : c.nodes) {
            ASSERT_WRITE(devices.filePath(node.first), "");
            QFile::setPermissions(devices.filePath(node.first), node.second);
        }
        bridge.setDeviceFolder(devices.path());
        int status = -1;
        bool needed = false;
        {
            AsUnprivilegedUser nobody;
            status = bridge.getCameraPermissionStatus();
            needed = bridge.needAuthPermission();
        }
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(needed, c.status != 0) << c.what;
    }

    // Denied: the request explains what the user can do and emits nothing.
    QSignalSpy changed(&bridge, &KorvantaNativeEvent::permissionStatusChanged);
    QDir(devices.path()).removeRecursively();
    ASSERT_WRITE(devices.filePath("video0"), "");
    QFile::setPermissions(devices.path(), listable);
    QFile::setPermissions(devices.filePath("video0"), {});
    CapturedMessages log;
    {
        AsUnprivilegedUser nobody;
        bridge.authCamera();
    }
    EXPECT_EQ(log.count(QtInfoMsg, "[Perm][Linux]"), 1);
    EXPECT_EQ(changed.size(), 0);
}

TEST(KorvantaNativeEventLinux, ScreenStatusIsWhatTheCaptureSays)
{
    struct Case
    {
        ScreenCapture::AccessState state;
        int status;
    };
    for (const Case& c : {Case{ScreenCapture::AccessState::Granted, 0}, Case{ScreenCapture::AccessState::Denied, 1},
                          Case{ScreenCapture::AccessState::NotDetermined, 2}}) {
        KorvantaNativeEventLinux bridge;
        bridge.setScreenAccessSource([&] { return c.state; });
        EXPECT_EQ(bridge.getScreenPermissionStatus(), c.status);
        EXPECT_EQ(bridge.needAuthPermission(), c.status != 0);
    }
    // The capture's own answer on X11.
    EXPECT_EQ(ScreenCapture::accessState(), ScreenCapture::AccessState::Granted);
}

TEST(KorvantaNativeEventLinux, ScreenUndeterminedBeforeTheDesktopSaidSo)
{
    KorvantaNativeEventLinux bridge;
    bridge.setScreenAccessSource([] { return ScreenCapture::AccessState::NotDetermined; });
    EXPECT_EQ(bridge.getScreenPermissionStatus(), 2);
    EXPECT_TRUE(bridge.needAuthPermission());

    QSignalSpy prewarmed(&bridge, &KorvantaNativeEvent::screenPermissionPrewarmed);
    bridge.prewarmScreenCapture();
    EXPECT_EQ(prewarmed.size(), 0) << "answered later";
    ASSERT_TRUE(prewarmed.wait(2000));
    EXPECT_FALSE(prewarmed.at(0).at(0).toBool());
}

TEST(KorvantaNativeEventLinux, PrewarmAnswersFromTheEventLoop)
{
    KorvantaNativeEventLinux bridge;
    CapturedMessages log;
    QSignalSpy prewarmed(&bridge, &KorvantaNativeEvent::screenPermissionPrewarmed);
    bridge.prewarmScreenCapture();
    EXPECT_EQ(log.count(QtInfoMsg, "[Perm][Linux] prewarmScreenCapture 开始 preflightGranted= true"), 1);
    EXPECT_EQ(prewarmed.size(), 0);
    ASSERT_TRUE(prewarmed.wait(2000));
    EXPECT_TRUE(prewarmed.at(0).at(0).toBool());
    EXPECT_EQ(log.count(QtInfoMsg, "[Perm][Linux] prewarmScreenCapture 完成 granted= true"), 1);
}

TEST(KorvantaNativeEventLinux, DockGeometryIsTheStripThePanelsReserve)
{
    KorvantaNativeEventLinux bridge;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QRect area;
    // icewm sets the work area once its task bar is up.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        area = workArea();
        return area.isValid() && area.height() < screen->virtualGeometry().height();
    }, 5000)) << "icewm reserves no room";
    const QRect available = screen->geometry() & area;
    const QRect dock = bridge.getDockGeometry();
    EXPECT_EQ(dock, QRect(available.x(), available.bottom() + 1, available.width(),
                          screen->geometry().height() - available.height()));
    EXPECT_GT(dock.height(), 0);
}

TEST(KorvantaNativeEventLinux, CollectionBehaviourShowsInTheWindowState)
{
    KorvantaNativeEventLinux bridge;
    bridge.setCollectionBehavior(nullptr, true); // nothing to do, nothing breaks

    QQuickWindow window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isExposed(); }, 5000));

    struct Step {
        bool stationary;
        QStringList states;
    };
    const Step steps[] = {
        {false, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY"}},
        {true, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_STICKY"}},
        {true, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_STICKY"}},
    };
    CapturedMessages log;
    for (const Step& step : steps) {
        bridge.setCollectionBehavior(&window, step.stationary);
        QStringList states;
        TestEnvironment::waitFor([&] {
            states = windowStates(window);
            states.removeAll("_NET_WM_STATE_FOCUSED");
            return states == step.states;
        }, 3000);
        EXPECT_EQ(states, step.states) << step.stationary;
    }
    EXPECT_EQ(window.color(), QColor(Qt::transparent));
    EXPECT_LE(log.count(QtInfoMsg, "cannot take typed text"), 1);

    // A window not yet shown keeps the hints for its mapping.
    QQuickWindow later;
    later.resize(100, 60);
    later.create();
    bridge.setCollectionBehavior(&later, true);
    later.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return later.isExposed(); }, 5000));
    QStringList states;
    TestEnvironment::waitFor([&] {
        states = windowStates(later);
        return states.contains("_NET_WM_STATE_SKIP_TASKBAR") && states.contains("_NET_WM_STATE_STICKY");
    }, 3000);
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << states.join(' ').toStdString();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_ABOVE")) << states.join(' ').toStdString();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_STICKY")) << states.join(' ').toStdString();
}

// What icewm itself makes of the hints, on a server of the test's own whose only windows are the
// test's: a stationary window stays out of the taskbar, above the others and on every workspace,
// whenever it was asked (before its first showing, while it is being mapped, once it is shown)
// and through being hidden and shown again.
TEST(KorvantaNativeEventLinux, TheWindowManagerTakesTheHintsWheneverAsked)
{
    if (PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "runs the checks below, not itself";
    PrivateXServer server(QSize(1920, 1080));
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.startWindowManager());
    QByteArray output;
    EXPECT_EQ(server.runTests("KorvantaNativeEventLinuxUnderIcewm.*", &output), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 3 tests")) << output.constData();
}

namespace {

bool shown(QWindow& window)
{
    window.show();
    return TestEnvironment::waitFor([&] { return window.isExposed(); }, 5000);
}

} // namespace

TEST(KorvantaNativeEventLinuxUnderIcewm, AWindowWithoutHintsIsInTheTaskbar)
{
    if (!PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "needs a window manager of its own";
    QQuickWindow window;
    window.resize(200, 100);
    ASSERT_TRUE(shown(window));
    EXPECT_TRUE(IcewmView::taskbarSettlesAt(1)) << IcewmView::taskbarButtons();
    EXPECT_EQ(IcewmView::layer(window.winId()).toStdString(), "Normal");
    EXPECT_FALSE(IcewmView::showsOnWorkspace(window.winId(), 1));
}

TEST(KorvantaNativeEventLinuxUnderIcewm, StationaryWindowsStayOutWheneverAsked)
{
    if (!PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "needs a window manager of its own";
    KorvantaNativeEventLinux bridge;
    enum When { BeforeTheFirstShowing, WhileBeingMapped, OnceShown };
    for (When when : {BeforeTheFirstShowing, WhileBeingMapped, OnceShown}) {
        SCOPED_TRACE(when);
        QQuickWindow window;
        window.resize(200, 100);
        if (when == BeforeTheFirstShowing) {
            window.create();
            bridge.setCollectionBehavior(&window, true);
        }
        window.show();
        if (when == WhileBeingMapped)
            bridge.setCollectionBehavior(&window, true);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isExposed(); }, 5000));
        if (when == OnceShown) {
            ASSERT_TRUE(IcewmView::taskbarSettlesAt(1));
            bridge.setCollectionBehavior(&window, true);
        }
        // Shown three times: the window manager forgets a window's state when it is hidden.
        for (int showing = 1; showing <= 3; ++showing) {
            if (showing > 1) {
                window.hide();
                // Shown again only once icewm has let it go, as a person's next recording is: a
                // window shown again at once may stay unmapped (so without these hints too).
                ASSERT_TRUE(TestEnvironment::waitFor([&] { return !IcewmView::manages(window.winId()); }, 5000));
                ASSERT_TRUE(shown(window));
            }
            EXPECT_TRUE(IcewmView::taskbarSettlesAt(0))
                << "showing " << showing << ": " << IcewmView::taskbarButtons() << " buttons";
            EXPECT_EQ(IcewmView::layer(window.winId()).toStdString(), "OnTop") << "showing " << showing;
            EXPECT_TRUE(IcewmView::showsOnWorkspace(window.winId(), 1)) << "showing " << showing;
        }
    }
}

// Two tool windows of the focused window shown in the same breath, as the picking windows of two
// monitors are: icewm focuses the first and marks the other as asking for attention, which its
// taskbar shows even for a window that skips it.
TEST(KorvantaNativeEventLinuxUnderIcewm, ToolWindowsShownTogetherStayOut)
{
    if (!PrivateXServer::onPrivateServer())
        GTEST_SKIP() << "needs a window manager of its own";
    KorvantaNativeEventLinux bridge;
    QQuickWindow owner;
    owner.resize(300, 200);
    ASSERT_TRUE(shown(owner));
    owner.requestActivate();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return owner.isActive(); }, 5000));
    ASSERT_TRUE(IcewmView::taskbarSettlesAt(1));
    QQuickWindow first, second;
    for (QQuickWindow* window : {&first, &second}) {
        window->setTransientParent(&owner);
        window->setFlags(Qt::Tool | Qt::FramelessWindowHint);
        window->resize(200, 100);
        window->create();
        bridge.setCollectionBehavior(window, true);
    }
    first.show();
    second.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return first.isExposed() && second.isExposed(); }, 5000));
    EXPECT_TRUE(IcewmView::taskbarSettlesAt(1)) << IcewmView::taskbarButtons() << " buttons";
}

TEST(KorvantaNativeEventLinux, RevealsThroughTheFileManagerElseTheFolder)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "the private bus of main()";
    KorvantaNativeEventLinux bridge;
    OpenedUrls opened;
    QTemporaryDir dir;
    const QString file = dir.filePath("take 1.mp4");
    ASSERT_WRITE(file, "x");

    EXPECT_FALSE(bridge.openFolderAndSelectFile(""));
    EXPECT_TRUE(opened.urls.isEmpty()) << "nothing opens for an empty path";

    // No file manager on the bus: the folder opens.
    EXPECT_TRUE(bridge.openFolderAndSelectFile(file));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(dir.path()));

    QProcess manager;
    manager.start(TestEnvironment::helperPath("korvanta_fakefilemanager"), QStringList());
    ASSERT_EQ(TestEnvironment::waitForLine(manager, 5000), QByteArray("ready"));
    opened.urls.clear();
    EXPECT_TRUE(bridge.openFolderAndSelectFile(file));
    EXPECT_EQ(TestEnvironment::waitForLine(manager, 5000), QUrl::fromLocalFile(file).toString().toUtf8() + "|");
    EXPECT_TRUE(opened.urls.isEmpty());

    // A file that is not there: its folder.
    EXPECT_TRUE(bridge.openFolderAndSelectFile(dir.filePath("gone.mp4")));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(dir.path()));

    manager.kill();
    manager.waitForFinished();
}

TEST(KorvantaNativeEventLinux, DockReopenIsForwarded)
{
    KorvantaNativeEventLinux bridge;
    QSignalSpy reopened(&bridge, &KorvantaNativeEventLinux::dockReopenRequested);
    bridge.notifyDockReopen(true);
    ASSERT_EQ(reopened.size(), 1);
    EXPECT_TRUE(reopened.at(0).at(0).toBool());
}

TEST(KorvantaNativeEventLinux, RestartHandsTheLockToTheNewProcess)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("record.txt");
    QProcess old;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVANTA_GUARD_RECORD", record);
    old.setProcessEnvironment(environment);
    // The new process inherits the output, which must outlive the old one.
    old.setStandardOutputFile(QProcess::nullDevice());
    old.start(TestEnvironment::helperPath("korvanta_guardholder"), {"--restart", "300"});
    ASSERT_TRUE(old.waitForStarted(5000));
    const QByteArray oldPid = QByteArray::number(old.processId());
    ASSERT_TRUE(old.waitForFinished(15000));
    EXPECT_EQ(old.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(old.exitCode(), 0);

    // The old process: first, exit 0; the new one (no arguments): first, not running.
    QMap<QByteArray, QList<QByteArray>> byProcess;
    TestEnvironment::waitFor([&] {
        byProcess.clear();
        for (const QByteArray& line : TestEnvironment::readFile(record).trimmed().split('\n')) {
            const qsizetype blank = line.indexOf(' ');
            byProcess[line.left(blank)] << line.mid(blank + 1);
        }
        return byProcess.size() == 2;
    }, 10000);
    ASSERT_EQ(byProcess.size(), 2) << TestEnvironment::readFile(record).constData();
    EXPECT_EQ(byProcess.value(oldPid), (QList<QByteArray>{"first", "exit 0"}));
    byProcess.remove(oldPid);
    const QByteArray newPid = byProcess.firstKey();
    EXPECT_EQ(byProcess.first(), QList<QByteArray>{"first"});

    // The new process holds the lock: a further start reports running.
    QByteArray output;
    EXPECT_EQ(TestEnvironment::run(TestEnvironment::helperPath("korvanta_guardholder"), {}, &output), 1);
    EXPECT_TRUE(output.startsWith("running")) << output.constData();
    TestEnvironment::run("kill", {QString::fromLatin1(newPid)});
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A private session bus, before the application object, whose platform parts may connect
    // to the session bus as they start.
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForReadyRead(5000))
        return 3;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    int status = 0;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    bus.kill();
    bus.waitForFinished();
    return status;
}
