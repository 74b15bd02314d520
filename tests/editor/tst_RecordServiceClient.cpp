/*
 * Drives RecordServiceClient against FakeRecorder, which plays the recorder in a process of its
 * own, over the address local:recordservice. The tests see both ends: the client through its
 * getters, signals and captured log, the recorder through the lines it reports and the commands
 * sent to it. Messages cross between processes, so a test waits for the effect of one step before
 * it takes the next. Handles are counted per recorder from 1, and -1 stands for no handle.
 */
#include "CapturedMessages.h"
#include "FakeRecorder.h"
#include "RecordServiceClient.h"
#include "TestEnvironment.h"
#include "rep_RecordService_replica.h"
#include "services/SingleInstanceName.h"

#include <QRemoteObjectNode>

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Qt Remote Objects 6.4 keeps the packet codec of every client connection until the process
// ends. Its allocations are named by the library only in full stacks.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    // The slower unwinder follows stacks through libraries built without frame pointers. With
    // short stacks the suppression below would find no library name to match.
    return "fast_unwind_on_malloc=0";
}
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libQt6RemoteObjects\n";
}
#endif

namespace {

// Waits up to ten seconds for exactly this handle. A client that was given another number fails
// here too, so callers must know the order of registration.
bool waitForHandle(const RecordServiceClient& client, int handle)
{
    return TestEnvironment::waitFor([&] { return client.clientHandle() == handle; }, 10000);
}

} // namespace

TEST(RecordServiceClient, AnEditorBeforeTheRecorderRegistersWhenItComesAndAgainAfterARestart)
{
    CapturedMessages log;
    RecordServiceClient client;
    QSignalSpy connected(&client, &RecordServiceClient::connectedChanged);
    ASSERT_TRUE(client.connectToServer());
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceClient] Connecting to: \"local:recordservice\""), 1);
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.clientHandle(), -1);

    // The id and path given here have to be remembered by the client: the recorder further down
    // reports them although nobody calls registerAsClient again.
    client.registerAsClient("id-1", "/p/one.korvanta");
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceClient] Not connected yet, will register when initialized"), 1);
    client.notifyHistoryListChanged();
    EXPECT_EQ(log.count(QtWarningMsg, "[RecordServiceClient] Not connected"), 1);
    QElapsedTimer clock;
    clock.start();
    // No recorder runs yet, so the call must return an empty string without waiting for a reply.
    EXPECT_EQ(client.getConfig("k"), QString());
    EXPECT_LT(clock.elapsed(), 1000) << "answered at once while unconnected";

    // Twice: nothing changes.
    EXPECT_TRUE(client.connectToServer("local:elsewhere"));
    // The second address is dropped although the call returns true; the client still finds the
    // recorder at the first one below.
    EXPECT_EQ(log.count(QtWarningMsg, "[RecordServiceClient] Already connected"), 1);

    {
        // The block's end destroys this recorder, which is what the client then sees as a lost
        // connection.
        FakeRecorder recorder;
        ASSERT_TRUE(recorder.waitForLine("ready"));
        ASSERT_TRUE(waitForHandle(client, 1)) << "registered without a further call";
        EXPECT_TRUE(client.isConnected());
        ASSERT_TRUE(recorder.waitForLine("registered 1 id-1 /p/one.korvanta"));
    }
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !client.isConnected(); }, 10000));
    EXPECT_EQ(client.clientHandle(), 1) << "the last handle stays";

    FakeRecorder restarted;
    // The client still holds handle 1 from before, so waiting for that handle would pass at once.
    // The new recorder's own line proves the second registration.
    ASSERT_TRUE(restarted.waitForLine("ready"));
    ASSERT_TRUE(restarted.waitForLine("registered 1 id-1 /p/one.korvanta")) << "handle 1 of the new recorder";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return client.isConnected(); }, 5000));
    // At least three changes: connected, lost, connected again.
    EXPECT_GE(connected.size(), 3);
}

// A recorder in a process of its own and two editors here, connecting.
class TwoEditors : public ::testing::Test
{
protected:
    // The recorder must be ready before the editors connect. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override
    {
        ASSERT_TRUE(recorder.waitForLine("ready"));
        ASSERT_TRUE(first.connectToServer());
        ASSERT_TRUE(second.connectToServer());
    }

    // Declared first and so destroyed last: both editors are gone before their recorder ends.
    FakeRecorder recorder;
    RecordServiceClient first;
    RecordServiceClient second;
};

TEST_F(TwoEditors, HistoryAnnouncementsReachEveryEditorAndTheSender)
{
    first.registerAsClient("a", "/p/a.korvanta");
    second.registerAsClient("b", "/p/b.korvanta");
    // Both registrations are under way at once, so either editor may get handle 1. If it is the
    // second, the first wait runs out before handle 2 is tried.
    ASSERT_TRUE(waitForHandle(first, 1) || waitForHandle(first, 2));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return second.clientHandle() > 0; }, 10000));
    EXPECT_NE(first.clientHandle(), second.clientHandle());

    // The spies start after both registrations, so exactly one signal each is expected, for the
    // sender as well.
    QSignalSpy firstHeard(&first, &RecordServiceClient::historyListChanged);
    QSignalSpy secondHeard(&second, &RecordServiceClient::historyListChanged);
    CapturedMessages log;
    first.notifyHistoryListChanged();
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceClient] Notifying history list changed"), 1);
    EXPECT_TRUE(recorder.waitForLine("history"));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return firstHeard.size() == 1 && secondHeard.size() == 1; }, 5000));

    // Registering again while connected makes a second entry; the last handle is kept.
    const int before = first.clientHandle();
    first.registerAsClient("a", "/p/a.korvanta");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return first.clientHandle() != before; }, 10000));
    // Handles 1 and 2 are taken, so the new entry gets 3. A count of 3 shows that the earlier
    // entry stayed.
    EXPECT_EQ(first.clientHandle(), 3);
    EXPECT_TRUE(recorder.waitForLine("count 3"));

    // Configuration through the replica.
    first.setConfig("quality", "high");
    // Written through one editor and read through the other, so the value cannot come from the
    // reader's own state.
    EXPECT_EQ(second.getConfig("quality"), QStringLiteral("high"));
    QSignalSpy updated(&second, &RecordServiceClient::configUpdated);
    recorder.send("broadcast quality low");
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(updated.at(0), (QList<QVariant>{"quality", "low"}));

    // Recording state passes through.
    QSignalSpy started(&second, &RecordServiceClient::recordingStarted);
    QSignalSpy recordingChanged(&second, &RecordServiceClient::isRecordingChanged);
    first.startRecording();
    ASSERT_TRUE(started.wait(5000));
    // The signal and the property are waited for separately, so the test does not rely on which
    // arrives first.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return second.isRecording(); }, 5000));
    EXPECT_GE(recordingChanged.size(), 1);

    // Going away gives the handle back.
    first.unregisterClient();
    EXPECT_EQ(first.clientHandle(), -1);
    EXPECT_TRUE(recorder.waitForLine("unregistered 3"));
    // Drops the lines of the first call, so that the second must add none of its own.
    log.clear();
    first.unregisterClient();
    EXPECT_TRUE(log.messages().isEmpty()) << "no handle: nothing to do";
}

TEST_F(TwoEditors, TheRecordersRegistryCountsTheirHandles)
{
    // One id twice: two entries.
    first.registerAsClient("same", "/p/x.korvanta");
    // Waiting here before the second editor registers fixes the order, so the exact handles can be
    // expected.
    ASSERT_TRUE(waitForHandle(first, 1));
    second.registerAsClient("same", "/p/x.korvanta");
    ASSERT_TRUE(waitForHandle(second, 2));
    ASSERT_TRUE(recorder.waitForLine("count 2"));
    // Handles are never reused.
    first.unregisterClient();
    ASSERT_TRUE(recorder.waitForLine("unregistered 1"));
    first.registerAsClient("same", "/p/x.korvanta");
    ASSERT_TRUE(waitForHandle(first, 3));
    ASSERT_TRUE(recorder.waitForLine("registered 3 same /p/x.korvanta"));
    // A handle the recorder never gave changes nothing there.
    QRemoteObjectNode node;
    // A bare replica is used because RecordServiceClient sends its own handle and could not name
    // 42.
    ASSERT_TRUE(node.connectToNode(SingleInstanceName::resolveLocalAddress(QUrl("local:recordservice"))));
    // Declared after the node, so the replica is destroyed before the node it came from.
    std::unique_ptr<RecordServiceReplica> replica(node.acquire<RecordServiceReplica>());
    ASSERT_TRUE(replica->waitForSource(5000));
    replica->unregisterClient(42);
    EXPECT_TRUE(recorder.waitForLine("warning [RecordServiceSourceImpl] Client not found: 42"));
    // Handle 1 was given back, so 2 and 3 remain; the unknown 42 took nothing away.
    EXPECT_EQ(replica->clientCount(), 2);
}

TEST(RecordServiceClient, OnlyTheExactProjectPathRaisesTheWindow)
{
    FakeRecorder recorder;
    ASSERT_TRUE(recorder.waitForLine("ready"));
    RecordServiceClient client;
    ASSERT_TRUE(client.connectToServer());
    client.registerAsClient("a", "/p/Take.korvanta");
    ASSERT_TRUE(waitForHandle(client, 1));
    QSignalSpy raised(&client, &RecordServiceClient::activateWindowRequested);
    CapturedMessages log;
    recorder.send("activate /p/take.korvanta");
    // A signal that does not come cannot be waited for. The mismatch line proves that the request
    // arrived, so the zero below means it was refused for the lower-case t.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return log.count(QtDebugMsg, "[RecordServiceClient] Path mismatch, ignoring") == 1; }, 5000));
    EXPECT_EQ(raised.size(), 0);
    recorder.send("activate /p/Take.korvanta");
    ASSERT_TRUE(raised.wait(5000));
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceClient] Activate window requested for: \"/p/Take.korvanta\""), 1);
}

TEST(RecordServiceClient, DisconnectingAnIdleClientOnlyLogs)
{
    // Outlives the inner block, so it can still catch what the client's destructor logs.
    CapturedMessages log;
    {
        RecordServiceClient client;
        QSignalSpy connected(&client, &RecordServiceClient::connectedChanged);
        client.disconnectFromServer();
        EXPECT_EQ(connected.size(), 0);
        EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceClient] Disconnected"), 1);
        EXPECT_FALSE(client.isRecording());
        EXPECT_EQ(client.recordDuration(), 0);
    }
    EXPECT_EQ(log.count(QtDebugMsg, "[RecordServiceClient] Destroyed"), 1);
}
