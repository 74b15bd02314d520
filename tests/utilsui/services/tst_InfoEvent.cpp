/*
 * Checks the InfoEvent singleton and the debug task it builds. The first test gets the one object
 * through its QObject, interface and class accessors, initialises it twice, then calls it by
 * method name as QML would, reading results mostly from captured log messages. The second test
 * builds a DebugOutputTask and compares its text with the single line it logs when run.
 */
#include "services/DebugOutputTask.h"
#include "services/InfoEvent.h"

#include "CapturedMessages.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <gtest/gtest.h>

TEST(InfoEvent, OneObjectInitialisedOnceAndSilent)
{
    // Capture has to start before the first getter, because the creation message is logged then.
    // One message after two getters shows that both lead to the same object.
    CapturedMessages log;
    QObject* object = getInfoEventQObject();
    IInfoEvent* event = getInfoEvent();
    EXPECT_EQ(log.count(QtDebugMsg, "[InfoEvent] Created"), 1);
    EXPECT_EQ(static_cast<IInfoEvent*>(InfoEvent::instance()), event);
    EXPECT_EQ(static_cast<QObject*>(InfoEvent::instance()), object);
    EXPECT_EQ(qobject_cast<IInfoEvent*>(object), event);
    EXPECT_EQ(object->qt_metacast("IInfoEvent"), static_cast<void*>(event));
    EXPECT_STREQ(object->metaObject()->className(), "InfoEvent");

    EXPECT_FALSE(event->isInitialized());
    event->initialize("a", "b", "");
    // The second call is refused as a whole: "a", "b" and the empty config stay, and a warning is
    // logged.
    event->initialize("x", "y", "z");
    EXPECT_TRUE(event->isInitialized());
    EXPECT_EQ(InfoEvent::instance()->oem(), QStringLiteral("a"));
    EXPECT_EQ(InfoEvent::instance()->build(), QStringLiteral("b"));
    EXPECT_TRUE(InfoEvent::instance()->config().isEmpty());
    EXPECT_EQ(log.count(QtDebugMsg, "[InfoEvent] Initialized"), 1);
    EXPECT_EQ(log.count(QtWarningMsg, "[InfoEvent] Already initialized"), 1);

    // QML calls with two, three and four arguments: accepted, no effect.
    log.clear();
    EXPECT_TRUE(QMetaObject::invokeMethod(object, "sendInfo", Q_ARG(QString, "Launch"), Q_ARG(QString, "Start")));
    EXPECT_TRUE(QMetaObject::invokeMethod(object, "sendInfoEx", Q_ARG(QString, "W"), Q_ARG(QString, "A"),
                                          Q_ARG(QVariantMap, (QVariantMap{{"k", 1}}))));
    EXPECT_TRUE(QMetaObject::invokeMethod(object, "sendInfo", Q_ARG(QString, "W"), Q_ARG(QString, "A"),
                                          Q_ARG(QVariantMap, {}), Q_ARG(QString, "src")));
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_TRUE(QMetaObject::invokeMethod(object, "profileIncrement", Q_ARG(QString, "clicks"), Q_ARG(int, 3)));
    EXPECT_EQ(log.count(QtDebugMsg, "[InfoEvent] profileIncrement (reporting disabled): \"clicks\" + 3"), 1);

    QElapsedTimer clock;
    clock.start();
    // With nothing to wait for, the call must return well before its 30000 ms limit.
    event->waitForExit(30000);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(InfoEvent, DebugTaskWritesOneLine)
{
    const InfoEventData data{"Main", "Click", {{"b", 2}, {"a", "x"}}, "menu"};
    DebugOutputTask* task = InfoEvent::createDebugTask("Tag", data);
    // Attributes come out in key order, not insertion order: b is given first, yet {a:x} is
    // printed first.
    EXPECT_EQ(task->text(), QStringLiteral("[Tag] window: Main activity: Click source: menu attr: {a:x} {b:2}"));
    CapturedMessages log;
    task->run();
    delete task;
    EXPECT_EQ(log.count(QtDebugMsg, "[Tag] window: Main"), 1);
    DebugOutputTask plain("T", InfoEventData{"W", "A", {}, ""});
    EXPECT_FALSE(plain.text().contains("attr:"));
}
