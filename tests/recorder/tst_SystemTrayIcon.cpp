// The tray icon in the window manager's tray: its menu and clicks reach the main window's
// showMainWindow(), the menu bar's entries sit between its open and exit entries, and its exit
// entry ends the event loop with 0.
#include "SystemTrayIcon.h"

#include "services/OkuSettings.h"
#include "Toou2D/Toou2D.h"

#include <QAction>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The smallest root the tray can call: plain QtQml without a window, and a counter that C++ reads
// back as a property, so each call of showMainWindow() leaves a countable trace.
const char* kRoots = R"(
import QtQml
QtObject {
    property int shown: 0
    function showMainWindow() { shown++ }
})";

// Loads QML roots from texts, each with an optional object name.
void loadRoot(QQmlApplicationEngine& engine, const QString& objectName)
{
    // Each successful load appends one root, so the one just made is the last. Roots of earlier
    // calls stay, which lets a test build up several in one engine.
    engine.loadData(QByteArray(kRoots));
    engine.rootObjects().last()->setObjectName(objectName);
}

int shownCount(QObject* root)
{
    return root->property("shown").toInt();
}

TEST(SystemTrayIcon, ShowsInTheTrayWithItsMenu)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    QQmlApplicationEngine engine;
    SystemTrayIcon tray(&engine);
    tray.show();
    EXPECT_TRUE(tray.trayIcon()->isVisible());
    EXPECT_EQ(tray.trayIcon()->toolTip(), "Korvanta");
    EXPECT_EQ(tray.trayIcon()->contextMenu(), tray.menu());
    const QList<QAction*> actions = tray.menu()->actions();
    // Guards first() and last() below, and with two entries the open and the exit entry cannot be
    // the same one.
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.first()->text(), "Open Korvanta");
    EXPECT_EQ(actions.last()->text(), "Exit");
    // Docked: the tray gave the icon a place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.trayIcon()->geometry().isEmpty(); }, 5000));
}

TEST(SystemTrayIcon, FindsTheNamedRootElseTheFirst)
{
    QQmlApplicationEngine engine;
    SystemTrayIcon tray(&engine);
    // The tray looks roots up at each call, not when it is built: this same object answers null
    // here, then the first of two unnamed roots, then the third, whose name "main" beats its later
    // place.
    EXPECT_EQ(tray.findMainWindow(), nullptr);
    tray.showMainWindow(); // no root: nothing happens
    loadRoot(engine, QString());
    loadRoot(engine, QString());
    EXPECT_EQ(tray.findMainWindow(), engine.rootObjects().first());
    loadRoot(engine, "main");
    EXPECT_EQ(tray.findMainWindow(), engine.rootObjects().last());
    SystemTrayIcon orphan(nullptr);
    EXPECT_EQ(orphan.findMainWindow(), nullptr);
}

TEST(SystemTrayIcon, ClicksAndTheOpenEntryShowTheMainWindow)
{
    QQmlApplicationEngine engine;
    loadRoot(engine, "main");
    QObject* root = engine.rootObjects().first();
    SystemTrayIcon tray(&engine);
    QSignalSpy requested(&tray, &SystemTrayIcon::showMainWindowRequested);

    // Each reason is paired with how much the counter must rise. The left-button reasons show the
    // window once each; Context must not, as that click belongs to the menu.
    const std::pair<QSystemTrayIcon::ActivationReason, int> reasons[] = {
        {QSystemTrayIcon::Trigger, 1}, {QSystemTrayIcon::DoubleClick, 1},
        {QSystemTrayIcon::Context, 0}, {QSystemTrayIcon::MiddleClick, 0}, {QSystemTrayIcon::Unknown, 0}};
    for (const auto& [reason, more] : reasons) {
        const int before = shownCount(root);
        // Emitting the icon's own signal stands in for a real click. The counter is read on the
        // next line, so the tray has to react within the emit, not from the event loop.
        emit tray.trayIcon()->activated(reason);
        EXPECT_EQ(shownCount(root), before + more) << reason;
    }
    // Five activations, two of which showed the window, and no signal: clicks go straight to the
    // root. The open entry below both calls the root and emits, so the count becomes 1 there.
    EXPECT_EQ(requested.count(), 0);

    const int before = shownCount(root);
    tray.menu()->actions().first()->trigger();
    EXPECT_EQ(shownCount(root), before + 1);
    EXPECT_EQ(requested.count(), 1);
}

TEST(SystemTrayIcon, MenuBarEntriesComeFromTheMainWindowsMenu)
{
    QQmlApplicationEngine engine;
    // The import path and the context property come before loadData(), which resolves imports and
    // evaluates bindings as it creates the document.
    engine.addImportPath(qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/Resources/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("gOkuSettings"), OkuSettings::instance());
    Toou2D::create(&engine);
    OkuSettings::instance()->setCurrentLanguageCode(QStringLiteral("en"));
    engine.loadData(R"(
import QtQuick
import KorvantaUtilsUI
Window {
    id: window
    objectName: "main"
    property alias macSystemMenu: systemMenu
    function showMainWindow() {}
    MacSystemMenu { id: systemMenu; parentWindow: window }
})");
    // A document that fails to load only leaves the list empty, so this stops the test before
    // first() is called on it.
    ASSERT_EQ(engine.rootObjects().size(), 1);
    QObject* systemMenu = engine.rootObjects().first()->property("macSystemMenu").value<QObject*>();
    ASSERT_TRUE(systemMenu);
    SystemTrayIcon tray(&engine);
    const auto rows = [&] {
        QStringList texts;
        for (QAction* action : tray.menu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    };
    // Made again each time the menu opens, never twice over.
    for (int opened = 0; opened < 2; ++opened) {
        // Fills the menu as opening it would, without a popup. Were entries added without the old
        // ones being removed, the second pass would find more than the 13 rows listed.
        emit tray.menu()->aboutToShow();
        EXPECT_EQ(rows(), QStringList({"Open Korvanta", "-", "History project", "-", "Software Update", "Settings",
                                       "-", "About", "-", "Language", "Technical Support", "-", "Exit"}));
    }
    // Looked up after the last refill, since a refill may replace the submenu. Without a name,
    // findChild() gives the first QMenu it meets.
    QMenu* languages = tray.menu()->findChild<QMenu*>();
    ASSERT_TRUE(languages);
    ASSERT_EQ(languages->actions().size(), 10);
    EXPECT_EQ(languages->actions().last()->text(), QStringLiteral("简体中文"));
    // English, set before the document was loaded, is the first language and carries the check
    // mark.
    EXPECT_TRUE(languages->actions().first()->isChecked());
    EXPECT_FALSE(languages->actions().at(1)->isChecked());

    // An entry does what the menu bar's entry does.
    tray.menu()->findChild<QAction*>(QStringLiteral("aboutEntry"))->trigger();
    auto* about = systemMenu->property("aboutWindow").value<QWindow*>();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    about->close();
    languages->findChild<QAction*>(QStringLiteral("language_fr"))->trigger();
    EXPECT_EQ(OkuSettings::instance()->currentLanguageCode(), QStringLiteral("fr"));
    // The settings object is shared by the tests of this process, and later ones compare English
    // texts such as "Stop Recording".
    OkuSettings::instance()->setCurrentLanguageCode(QStringLiteral("en"));
}

// While a recording runs with its bar hidden, the menu holds its stop, first; else it has none.
TEST(SystemTrayIcon, StopsARecordingWhoseBarIsHidden)
{
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQml
QtObject {
    objectName: "main"
    property bool barHidden: false
    property int stops: 0
    function showMainWindow() {}
    function canStopFromTray() { return barHidden }
    function stopRecordingFromTray() { stops++ }
})");
    QObject* root = engine.rootObjects().first();
    SystemTrayIcon tray(&engine);
    // Refills the menu before searching, so the answer reflects barHidden as it is now. Use a
    // returned action only until the next call, which makes the entries anew.
    const auto stopEntry = [&]() -> QAction* {
        emit tray.menu()->aboutToShow();
        for (QAction* action : tray.menu()->actions())
            if (action->objectName() == QLatin1String("stopRecording"))
                return action;
        return nullptr;
    };
    EXPECT_EQ(stopEntry(), nullptr);
    root->setProperty("barHidden", true);
    QAction* stop = stopEntry();
    ASSERT_TRUE(stop);
    EXPECT_EQ(tray.menu()->actions().first(), stop);
    EXPECT_EQ(stop->text(), "Stop Recording");
    stop->trigger();
    EXPECT_EQ(root->property("stops").toInt(), 1);
    root->setProperty("barHidden", false);
    EXPECT_EQ(stopEntry(), nullptr) << "gone once the bar shows again";
}

TEST(SystemTrayIcon, ExitEndsTheEventLoopWithZero)
{
    QQmlApplicationEngine engine;
    loadRoot(engine, "main");
    SystemTrayIcon tray(&engine);
    tray.show();
    QSignalSpy exiting(&tray, &SystemTrayIcon::exitRequested);
    // Fires once exec() is running. Triggered directly here, the exit would come before there is a
    // loop to end, and exec() would then run on until the time-out.
    QTimer::singleShot(0, tray.menu()->actions().last(), &QAction::trigger);
    // A time-out would end the loop with another status.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(exiting.count(), 1);
    EXPECT_EQ(shownCount(engine.rootObjects().first()), 0);
}

TEST(SystemTrayIcon, ExitLetsARunningRecordingBeSavedFirst)
{
    QQmlApplicationEngine engine;
    // A true answer from stopRecordingForExit() means the document will quit by itself. Both ways
    // of quitting give status 0, so the saved count is what shows that the tray waited: it rises
    // only in the deferred call, just before Qt.exit(0).
    engine.loadData(R"(
import QtQml
QtObject {
    property bool recording: true
    property int saved: 0
    function showMainWindow() {}
    function stopRecordingForExit() {
        if (!recording)
            return false
        // The stop ends later; the document quits when it has.
        Qt.callLater(() => { saved++; Qt.exit(0) })
        return true
    }
})");
    QObject* root = engine.rootObjects().first();
    root->setObjectName("main");
    SystemTrayIcon tray(&engine);
    QTimer::singleShot(0, tray.menu()->actions().last(), &QAction::trigger);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(root->property("saved").toInt(), 1);

    // Nothing recording: the entry quits at once.
    root->setProperty("recording", false);
    QTimer::singleShot(0, tray.menu()->actions().last(), &QAction::trigger);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Still the 1 from the first run: stopRecordingForExit() returned false before reaching its
    // deferred save, and the tray ended the loop itself.
    EXPECT_EQ(root->property("saved").toInt(), 1);
}

}
