#include "CKorvantaApplication.h"
#include "TestEnvironment.h"
#include "services/SingleInstanceName.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

// The cast is unchecked. It holds because main constructs a CKorvantaApplication before any test
// runs.
CKorvantaApplication* application()
{
    return static_cast<CKorvantaApplication*>(QCoreApplication::instance());
}

// A guarded program; reads its lines as they come.
class Holder
{
public:
    // The result of the start is not kept: a program that did not start shows up as an empty
    // line() in the test that asked for it.
    explicit Holder(const QStringList& arguments)
    {
        m_process.start(TestEnvironment::helperPath("korvanta_guardholder"), arguments);
        m_process.waitForStarted(5000);
    }
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QByteArray line(int timeoutMs = 10000)
    {
        // Ends early when the program is gone with nothing left to read, so a holder that dies
        // silently costs no full timeout and yields an empty line.
        TestEnvironment::waitFor([&] {
            return m_process.canReadLine() || (m_process.state() == QProcess::NotRunning && !m_process.canReadLine() && m_process.bytesAvailable() == 0);
        }, timeoutMs);
        return m_process.readLine().trimmed();
    }
    // -100 means no end was reported in time and -1 a crash, so neither can be mistaken for the 1
    // that a refused start returns.
    int exitCode(int timeoutMs = 10000)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return -100;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // SIGKILL cannot be caught, so the holder runs no clean-up and its lock file and socket stay
    // on disk, which the takeover test relies on.
    void killHard()
    {
        ::kill(m_process.processId(), SIGKILL);
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// Connects to a local socket as another user; true when the connection was made.
bool connectsAsAnotherUser(const QString& path)
{
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "try:\n s.connect(sys.argv[1]); print('connected')\n"
        "except OSError as e:\n print('refused', e)\n");
    QByteArray output;
    // Clearing the supplementary groups matters as much as changing the ids: a group kept from the
    // caller could still open the socket.
    TestEnvironment::run("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     "/usr/bin/python3", "-c", script, path}, &output);
    return output.startsWith("connected");
}

} // namespace

TEST(CKorvantaApplication, IdentityFolderAndClock)
{
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Pendral"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Korvanta"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.8.8"));
    EXPECT_EQ(QDir::currentPath(), QCoreApplication::applicationDirPath());
    const qint64 before = application()->uptimeMs();
    TestEnvironment::waitFor([] { return false; }, 30);
    // The condition above is never true, so the wait lasts its full 30 ms; asking for 25 leaves 5
    // ms for timer rounding.
    EXPECT_GE(application()->uptimeMs(), before + 25);
    EXPECT_FALSE(application()->isRunning()) << "before the guard runs";
}

TEST(CKorvantaApplication, LeftAndRightPressesReachQml)
{
    QQuickWindow window;
    window.setObjectName("window");
    window.resize(200, 200);
    // Declared after the window so that it is destroyed first; otherwise the window's content item
    // would delete a child that lives on the stack.
    QQuickItem field(window.contentItem());
    field.setObjectName("nameField");
    field.setSize(QSizeF(100, 100));
    // The item takes the middle button too, so the zero expected for that button cannot come from
    // the item declining it.
    field.setAcceptedMouseButtons(Qt::AllButtons);
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isExposed(); }, 5000));

    QSignalSpy presses(application(), &CKorvantaApplication::mousePressSignal);
    struct Case {
        Qt::MouseButton button;
        int expectedSignals;
    };
    const Case cases[] = {{Qt::RightButton, 2}, {Qt::LeftButton, 2}, {Qt::MiddleButton, 0}};
    for (const Case& c : cases) {
        presses.clear();
        // The fractions tell rounding from truncation: 10.6 must arrive as 11 and 20.4 as 20.
        const QPointF position(10.6, 20.4);
        QMouseEvent press(QEvent::MouseButtonPress, position, position, window.mapToGlobal(position),
                          c.button, c.button, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        // The release ends the item's hold on the mouse, so the next case starts with a fresh
        // press.
        QMouseEvent release(QEvent::MouseButtonRelease, position, position, window.mapToGlobal(position),
                            c.button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &release);
        ASSERT_EQ(presses.size(), c.expectedSignals) << int(c.button);
        for (const QList<QVariant>& signal : presses) {
            EXPECT_EQ(signal.at(1).toInt(), int(c.button));
            EXPECT_EQ(signal.at(2).toInt(), 11);
            EXPECT_EQ(signal.at(3).toInt(), 20);
        }
        if (c.expectedSignals) {
            // The window, then the item it delivers to, each once.
            EXPECT_EQ(presses.at(0).at(0).toString(), QStringLiteral("window"));
            EXPECT_EQ(presses.at(1).at(0).toString(), QStringLiteral("nameField"));
        }
    }
}

TEST(CKorvantaApplication, KeysNameTheSameLockAcrossProcesses)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/x");
    struct Case {
        QString heldKey;
        QString otherKey;
        QString lockFile;
    };
    // A blank key falls back to the default name, an absolute path is used as it is, a relative
    // one keeps only its last part (sub/x.lock becomes x.lock in the data folder), and doubled
    // slashes and dots are cleaned away.
    const Case cases[] = {
        {"   ", "Pendral.Korvanta.Lock", data + "/Pendral.Korvanta.Lock"},
        {dir.path() + "/x/demo.lock", dir.path() + "/x/demo.lock", dir.path() + "/x/demo.lock"},
        {"sub/x.lock", "x.lock", data + "/x.lock"},
        {dir.path() + "//x/./demo.lock", dir.path() + "/x/demo.lock", dir.path() + "/x/demo.lock"},
    };
    for (const Case& c : cases) {
        application()->initLocalConnection(c.heldKey);
        EXPECT_FALSE(application()->isRunning()) << c.heldKey.toStdString();
        EXPECT_TRUE(QFileInfo::exists(c.lockFile)) << c.heldKey.toStdString();
        // The rival must be another process, and it must start while this one still holds the
        // lock.
        Holder other({c.otherKey});
        EXPECT_TRUE(other.line().startsWith("running")) << c.otherKey.toStdString();
        EXPECT_EQ(other.exitCode(), 1);
        // Releasing inside the loop keeps the cases independent, and both the lock file and the
        // server's socket must go with it.
        application()->appDisConnect();
        EXPECT_FALSE(QFileInfo::exists(c.lockFile)) << "released: " << c.heldKey.toStdString();
        EXPECT_FALSE(QFileInfo::exists(SingleInstanceName::serverName(c.heldKey)));
    }
}

TEST(CKorvantaApplication, SecondStartWakesTheFirst)
{
    Holder first({"demo"});
    ASSERT_EQ(first.line(), QByteArray("first"));

    Holder second({"demo"});
    // The guard's time in milliseconds follows the eight characters of "running ", so "running
    // 1015" gives 1015.
    const QByteArray running = second.line();
    ASSERT_TRUE(running.startsWith("running ")) << running.constData();
    // Two lock attempts of 500 ms each before the running instance is called.
    const int guardMs = running.mid(8).toInt();
    EXPECT_GE(guardMs, 900);
    EXPECT_LT(guardMs, 4000);
    EXPECT_EQ(second.exitCode(), 1);
    // Started once the second program has ended; the bounds below want "show" after a delay of 700
    // to 3000 ms, not at once.
    QElapsedTimer sinceClosed;
    sinceClosed.start();
    EXPECT_EQ(first.line(5000), QByteArray("show"));
    EXPECT_GE(sinceClosed.elapsed(), 700);
    EXPECT_LT(sinceClosed.elapsed(), 3000);

    // Only this user reaches the guard's server.
    const QString server = SingleInstanceName::serverName("demo");
    EXPECT_FALSE(connectsAsAnotherUser(server));
}

TEST(CKorvantaApplication, TakesOverTheLockOfAKilledHolder)
{
    const QString server = SingleInstanceName::serverName("crashy");
    {
        Holder first({"crashy"});
        ASSERT_EQ(first.line(), QByteArray("first"));
        first.killHard();
    }
    // Both leftovers are asserted first, since without them the next start would prove nothing
    // about taking over.
    ASSERT_TRUE(QFileInfo::exists(SingleInstanceName::lockFilePath("crashy"))) << "a stale lock left";
    ASSERT_TRUE(QFileInfo::exists(server)) << "a dead socket left";

    Holder next({"crashy"});
    ASSERT_EQ(next.line(), QByteArray("first"));
    // A third start shows that the new holder really listens on the reused socket name and does
    // not merely own the lock.
    Holder third({"crashy"});
    EXPECT_TRUE(third.line().startsWith("running"));
    EXPECT_EQ(next.line(5000), QByteArray("show")) << "the reused name serves";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Built after googletest has removed its own flags from the arguments, and kept alive until
    // the last test has returned.
    CKorvantaApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// In a Wayland session the windows go through Xwayland (Qt's xcb platform), set before the
// application object is made, unless QT_QPA_PLATFORM names another; in an X11 session Qt's own
// choice stands.
TEST(CKorvantaApplication, WindowsGoThroughXwaylandInAWaylandSession)
{
    struct Case {
        const char* name;
        const char* waylandDisplay;
        const char* requested;
        QByteArray expected;
    };
    const Case cases[] = {
        {"Wayland session", "wayland-korvanta-none", "", "platform xcb xcb"},
        {"Wayland session, a platform asked for", "wayland-korvanta-none", "offscreen", "platform offscreen offscreen"},
        {"X11 session", "", "", "platform xcb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        if (*c.waylandDisplay)
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(c.waylandDisplay));
        if (*c.requested)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(c.requested));
        environment.insert(QStringLiteral("KORVANTA_GUARD_PLATFORM"), QStringLiteral("1"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(TestEnvironment::helperPath("korvanta_guardholder"), {});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(program.readAllStandardOutput().trimmed(), c.expected);
    }
}
