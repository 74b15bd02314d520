/*
 * Drives the recording service directly in the test process and checks its return values, signals
 * and log messages together. Clients, configuration and recording state are tried without a host;
 * only the last test publishes the service on a local socket and looks at the socket file. The
 * recording test is one continuous walk through the states, so its steps cannot be reordered.
 * Messages are counted exactly, which makes it matter when the log capture is created relative to
 * the service.
 */
#include "CapturedMessages.h"
#include "RecordServiceSourceImpl.h"
#include "TestEnvironment.h"
#include "services/SingleInstanceName.h"

#include <QFileInfo>
#include <QRemoteObjectHost>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(RecordServiceSourceImpl, HandlesCountUpAndAreNeverReused)
{
    // Created before the service, because the constructor's own message is counted below.
    CapturedMessages log;
    RecordServiceSourceImpl service;
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceSourceImpl] Created"), 1);
    QSignalSpy registered(&service, &RecordServiceSourceImpl::clientRegistered);
    QSignalSpy unregistered(&service, &RecordServiceSourceImpl::clientUnregistered);

    EXPECT_EQ(service.registerClient("a", "/p/a.korvanta"), 1);
    EXPECT_EQ(service.registerClient("b", "/p/b.korvanta"), 2);
    service.unregisterClient(1);
    // Handle 1 is free again by now, yet the next client gets 3. A client still holding an old
    // handle therefore cannot end up addressing someone else's entry.
    EXPECT_EQ(service.registerClient("c", "/p/c.korvanta"), 3);
    EXPECT_EQ(service.clientCount(), 2);
    EXPECT_EQ(registered.size(), 3);
    EXPECT_EQ(registered.at(2), (QList<QVariant>{3, "c", "/p/c.korvanta"}));
    ASSERT_EQ(unregistered.size(), 1);
    EXPECT_EQ(unregistered.at(0).at(0).toInt(), 1);
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceSourceImpl] Client registered: \"c\" handle: 3 path: \"/p/c.korvanta\""), 1);
    // The message names the id although only the handle was passed in, so the id has to be taken
    // from the entry before the entry is removed.
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceSourceImpl] Client unregistered: \"a\" handle: 1"), 1);
    EXPECT_EQ(service.getClientProjectPath(2), QStringLiteral("/p/b.korvanta"));
    // A handle that was given up reads as an empty path, not as an error.
    EXPECT_EQ(service.getClientProjectPath(1), QString());

    // One id twice: two entries.
    RecordServiceSourceImpl second;
    QSignalSpy counted(&second, &RecordServiceSource::clientCountChanged);
    second.registerClient("same", "/p/x.korvanta");
    second.registerClient("same", "/p/x.korvanta");
    EXPECT_EQ(second.clientCount(), 2);
    // The count is announced for the second registration too, although id and path are the same as
    // before.
    EXPECT_EQ(counted.size(), 2);

    // An unknown handle changes nothing.
    unregistered.clear();
    counted.clear();
    second.unregisterClient(42);
    EXPECT_EQ(second.clientCount(), 2);
    EXPECT_EQ(counted.size(), 0);
    EXPECT_EQ(log.count(QtWarningMsg, "[RecordServiceSourceImpl] Client not found: 42"), 1);
}

TEST(RecordServiceSourceImpl, ConfigurationStaysInTheProcess)
{
    RecordServiceSourceImpl service;
    QSignalSpy updated(&service, &RecordServiceSource::configUpdated);
    CapturedMessages log;
    service.setConfig("k", "1");
    // A second value under the same key replaces the first.
    service.setConfig("k", "2");
    EXPECT_EQ(service.getConfig("k"), QStringLiteral("2"));
    EXPECT_EQ(updated.size(), 0) << "setConfig announces nothing";
    // Broadcasting stores the value as well as announcing it, so a later getConfig agrees with
    // what listeners were told.
    service.broadcastConfig("k", "3");
    EXPECT_EQ(service.getConfig("k"), QStringLiteral("3"));
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.at(0), (QList<QVariant>{"k", "3"}));
    EXPECT_EQ(service.getConfig("never"), QString());
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceSourceImpl] Config set: \"k\" = \"2\""), 1);
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceSourceImpl] Broadcast config: \"k\" = \"3\""), 1);
}

TEST(RecordServiceSourceImpl, RecordingSlotsOnlyChangeTheirOwnFlags)
{
    RecordServiceSourceImpl service;
    QStringList events;
    // All six signals write into one list, because their order relative to each other is checked;
    // a separate spy for each would lose it.
    QObject::connect(&service, &RecordServiceSource::isRecordingChanged, [&](bool v) { events << QString("isRecording=%1").arg(v); });
    QObject::connect(&service, &RecordServiceSource::isPausedChanged, [&](bool v) { events << QString("isPaused=%1").arg(v); });
    QObject::connect(&service, &RecordServiceSource::recordingStarted, [&] { events << "started"; });
    QObject::connect(&service, &RecordServiceSource::recordingStopped, [&](const QString& path) { events << "stopped:" + path; });
    QObject::connect(&service, &RecordServiceSource::recordingPaused, [&] { events << "paused"; });
    QObject::connect(&service, &RecordServiceSource::recordingResumed, [&] { events << "resumed"; });
    CapturedMessages log;

    struct Step {
        const char* call;
        bool result;
        QStringList events;
        // Only the end of the message; the common prefix is added when it is compared.
        const char* log;
    };
    // Each step starts from the state the one before it left. A refused call returns false, emits
    // nothing and logs a warning. Stopping while paused clears both flags, isRecording first, and
    // announces the stop last with an empty path, so listeners to that signal already find both
    // flags down.
    const Step steps[] = {
        {"pause", false, {}, "Cannot pause"},
        {"resume", false, {}, "Cannot resume"},
        {"stop", false, {}, "Not recording"},
        {"start", true, {"isRecording=1", "started"}, "Recording started"},
        {"start", false, {}, "Already recording"},
        {"resume", false, {}, "Cannot resume"},
        {"pause", true, {"isPaused=1", "paused"}, "Recording paused"},
        {"pause", false, {}, "Cannot pause"},
        {"resume", true, {"isPaused=0", "resumed"}, "Recording resumed"},
        {"pause", true, {"isPaused=1", "paused"}, "Recording paused"},
        {"stop", true, {"isRecording=0", "isPaused=0", "stopped:"}, "Recording stopped"},
    };
    for (const Step& step : steps) {
        events.clear();
        log.clear();
        // Turned into a QString so that == compares the text; on two plain char pointers it would
        // compare addresses.
        const QString call = step.call;
        const bool result = call == "start" ? service.startRecording()
                          : call == "stop"  ? service.stopRecording()
                          : call == "pause" ? service.pauseRecording()
                                            : service.resumeRecording();
        EXPECT_EQ(result, step.result) << step.call;
        EXPECT_EQ(events, step.events) << step.call;
        // The result also picks the level: debug for a call that was carried out, warning for a
        // refused one.
        EXPECT_EQ(log.count(step.result ? QtDebugMsg : QtWarningMsg,
                            QString("[RecordServiceSourceImpl] ") + step.log), 1) << step.call;
    }
    EXPECT_FALSE(service.isRecording());
    EXPECT_FALSE(service.isPaused());
    // Starting and stopping do not move the duration by themselves.
    EXPECT_EQ(service.recordDuration(), 0);
}

TEST(RecordServiceSourceImpl, PublishesOnceForThisUserAlone)
{
    CapturedMessages log;
    // Worked out apart from the service, so the address its host really listens on can be compared
    // with it.
    const QString path = SingleInstanceName::resolveLocalAddress(QUrl("local:recordservice")).path();
    {
        // Lives in a block of its own so that its destructor has run, and logged, before the log
        // is checked after the block.
        RecordServiceSourceImpl service;
        ASSERT_TRUE(service.initHost("local:recordservice"));
        EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceSourceImpl] Host initialized at: \"local:recordservice\""), 1);
        QRemoteObjectHost* node = service.findChild<QRemoteObjectHost*>();
        ASSERT_NE(node, nullptr);
        // A repeated call reports success but keeps the first address: the same single node
        // remains, and only a warning tells that the new address was ignored.
        EXPECT_TRUE(service.initHost("local:elsewhere"));
        EXPECT_EQ(log.count(QtWarningMsg, "[RecordServiceSourceImpl] Host already initialized"), 1);
        EXPECT_EQ(service.findChildren<QRemoteObjectHost*>(), QList<QRemoteObjectHost*>{node});
        EXPECT_EQ(node->hostUrl().path(), path);
        EXPECT_TRUE(QFileInfo::exists(path));
        // Masks out reading and writing for the owner, which Qt may report as both Owner and User.
        // Anything left fails: mode 0600 leaves nothing, 0660 would leave the two group flags.
        EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                  QFile::Permissions()) << "the socket itself is for this user alone";

        // Another user cannot reach the socket.
        const QString script = QStringLiteral(
            "import socket,sys\ns=socket.socket(socket.AF_UNIX)\n"
            "try:\n s.connect(sys.argv[1]); print('connected')\nexcept OSError as e:\n print('refused', e)\n");
        QByteArray output;
        // Switching to another user id needs the rights to do so. If setpriv itself fails, the
        // script never prints "refused" and the check below fails instead of passing by accident.
        TestEnvironment::run("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                         "/usr/bin/python3", "-c", script, path}, &output);
        EXPECT_TRUE(output.startsWith("refused")) << output.constData();

        // With no editor, the process itself still hears the announcement.
        QSignalSpy history(&service, &RecordServiceSource::historyListChanged);
        service.notifyHistoryListChanged();
        EXPECT_EQ(history.size(), 1);
        EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceSourceImpl] History list changed, broadcasting to all clients"), 1);
    }
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceSourceImpl] Destroyed"), 1);

    // An address the library does not know: not published, and the announcement still works.
    RecordServiceSourceImpl service;
    EXPECT_FALSE(service.initHost("nosuchscheme:x"));
    EXPECT_EQ(log.count(QtWarningMsg, "[RecordServiceSourceImpl] Failed to set host URL: \"nosuchscheme:x\""), 1);
    // The failed attempt leaves no host node behind among the service's children.
    EXPECT_EQ(service.findChild<QRemoteObjectHost*>(), nullptr);
    QSignalSpy history(&service, &RecordServiceSource::historyListChanged);
    service.notifyHistoryListChanged();
    EXPECT_EQ(history.size(), 1);
}
