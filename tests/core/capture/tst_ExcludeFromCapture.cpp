/*
 * Loads a real QML window holding two ExcludeFromCapture items and watches whether its id appears
 * in CaptureExclusionRegistry. The first registration comes after a delay, so tests wait for it;
 * later enabling and disabling act at once. A command-line switch turns the items off, so the last
 * test starts this same program again with the switch, and the other tests skip themselves under
 * it.
 */
#include "capture/CaptureExclusionRegistry.h"
#include "capture/ExcludeFromCapture.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Two items in one window show that it stays registered until both let go. The holder allows
// disabling a parent without touching the items' own property.
const char* const kWindowQml = R"(
import QtQuick
import QtQuick.Window
import korvanta_core
Window {
    width: 160; height: 120; visible: true
    Item {
        objectName: "holder"
        ExcludeFromCapture { objectName: "first" }
        ExcludeFromCapture { objectName: "second" }
    }
}
)";

// The window stays null if the QML fails to load. Tests must assert it first, because find() and
// excluded() dereference it.
struct QmlWindow
{
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    QmlWindow()
    {
        // The korvanta_core module is looked up below the build directory named by this
        // environment variable.
        engine.addImportPath(QString::fromLocal8Bit(qgetenv("KORVANTA_BUILD_DIR")) + QStringLiteral("/Resources/qml"));
        engine.loadData(kWindowQml);
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }
    QObject* find(const char* name) const { return window->findChild<QObject*>(QString::fromLatin1(name)); }
    bool excluded() const { return CaptureExclusionRegistry::snapshot().contains(quint32(window->winId())); }
};

bool switchedOff()
{
    return QCoreApplication::arguments().contains(QStringLiteral("--no-exclude-from-capture"));
}
}

TEST(ExcludeFromCapture, KeepsItsWindowRegisteredWhileEnabled)
{
    if (switchedOff())
        GTEST_SKIP();
    QmlWindow qml;
    ASSERT_TRUE(qml.window);
    QObject* first = qml.find("first");
    QObject* second = qml.find("second");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(qml.excluded()) << "registration waits for the window to settle";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return qml.excluded(); }, 3000));
    EXPECT_EQ(static_cast<ExcludeFromCapture*>(first)->registeredWindowId(), quint32(qml.window->winId()));

    // Disabling the surrounding item is not this item's switch.
    qml.find("holder")->setProperty("enabled", false);
    // Gives a wrong, delayed removal time to happen before checking that the window is still
    // registered.
    QTest::qWait(300);
    EXPECT_TRUE(qml.excluded());

    // One of two items letting go keeps the window out; the last one brings it back.
    first->setProperty("enabled", false);
    EXPECT_TRUE(qml.excluded());
    second->setProperty("enabled", false);
    EXPECT_FALSE(qml.excluded()) << "disabling removes at once";
    second->setProperty("enabled", true);
    EXPECT_TRUE(qml.excluded()) << "enabling registers at once";
    // The first item is still disabled, so the second alone holds the window and its destructor
    // must release it.
    delete second;
    EXPECT_FALSE(qml.excluded());
    first->setProperty("enabled", true);
    EXPECT_TRUE(qml.excluded());
}

TEST(ExcludeFromCapture, MovingToAnotherWindowFollowsIt)
{
    if (switchedOff())
        GTEST_SKIP();
    QmlWindow qml;
    ASSERT_TRUE(qml.window);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return qml.excluded(); }, 3000));
    QQuickWindow other;
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // Both items must move, since one left behind would keep the old window registered.
    // setParentItem() changes only the visual parent, so find() still reaches them through the
    // QObject tree.
    for (const char* name : {"first", "second"})
        qobject_cast<QQuickItem*>(qml.find(name))->setParentItem(other.contentItem());
    EXPECT_FALSE(qml.excluded()) << "leaving a window unregisters it at once";
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return CaptureExclusionRegistry::snapshot().contains(quint32(other.winId()));
    }, 3000));
}

// Run in a child process started with the switch, which Qt reads from the arguments.
TEST(ExcludeFromCapture, SwitchOnTheCommandLineTurnsEveryItemOff)
{
    if (switchedOff()) {
        QmlWindow qml;
        ASSERT_TRUE(qml.window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(qml.window));
        QTest::qWait(800);
        EXPECT_FALSE(qml.excluded());
        EXPECT_EQ(static_cast<ExcludeFromCapture*>(qml.find("first"))->registeredWindowId(), 0u);
        return;
    }
    QByteArray output;
    // The filter limits the child to this test, and the switch sends it into the branch above, so
    // it starts no further child.
    const int code = TestEnvironment::run(QCoreApplication::applicationFilePath(),
                                          {QStringLiteral("--gtest_filter=ExcludeFromCapture.SwitchOnTheCommandLine*"),
                                           QStringLiteral("--no-exclude-from-capture")},
                                          &output, 60000);
    EXPECT_EQ(code, 0) << output.toStdString();
    // A filter that matches nothing also exits with 0, so the output must confirm that one test
    // ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
