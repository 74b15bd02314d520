// The kernel's input_event records read from FIFOs standing in for /dev/input/event* nodes:
// frames of the three mouse buttons, records cut anywhere, garbage, devices that come and go,
// and whether the folder may be read at all.
#include "AsUnprivilegedUser.h"
#include "InputEventFifo.h"
#include "TestEnvironment.h"
#include "project/linux/EvdevButtonReader.h"
#include "project/linux/EvdevDeviceFolder.h"
#include "project/linux/EvdevRecordDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/input.h>
#include <sys/stat.h>

#include <random>

using namespace MouseTrack;
using Edge = EvdevRecordDecoder::Edge;

namespace {

// One whole record as raw bytes, so cases can join records with + and then cut the result at any
// offset.
QByteArray rec(int type, int code, int value)
{
    return InputEventFifo::record(type, code, value);
}

// The report that closes a frame. Button edges are expected out of the decoder once it has been
// fed, not when their own records arrive.
const QByteArray kSyn = rec(EV_SYN, SYN_REPORT, 0);

std::ostream& operator<<(std::ostream& os, const Edge& e)
{
    return os << "{" << int(e.button) << (e.pressed ? " down}" : " up}");
}

// Every edge the reader hands over, in order.
struct Edges
{
    // The returned handler keeps a pointer to this object, so the object must stay in place and
    // outlive whatever reader holds the handler.
    PointerInput::EdgeHandler handler()
    {
        return [this](MouseButton button, bool pressed) { seen.push_back({button, pressed}); };
    }
    // Succeeds on at least this many edges, so surplus ones pass here and have to be caught by
    // comparing the sequence afterwards.
    bool waitForCount(std::size_t count)
    {
        return TestEnvironment::waitFor([&] { return seen.size() >= count; }, 5000);
    }
    std::vector<Edge> seen;
};

} // namespace

TEST(EvdevRecordDecoder, FramesOfTheThreeButtonsHoweverTheBytesArrive)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        std::vector<Edge> edges;
        // Whether the decoder should be asking for a resync after the last byte; cases that leave
        // it out expect no request.
        bool resync = false;
    };
    // In the dropped stretch, the left press before SYN_DROPPED and the right press after it both
    // vanish, up to and including the next report. The middle press has a frame of its own after
    // that and comes through. The case of other records shows that type, code and value must all
    // fit: BTN_LEFT with value 2 or under EV_MSC is no edge.
    const Case cases[] = {
        {"left down and up", InputEventFifo::click(BTN_LEFT, 1) + InputEventFifo::click(BTN_LEFT, 0),
         {{MouseButton_Left, true}, {MouseButton_Left, false}}},
        {"right and middle in one frame", rec(EV_KEY, BTN_RIGHT, 1) + rec(EV_KEY, BTN_MIDDLE, 1) + kSyn,
         {{MouseButton_Right, true}, {MouseButton_Middle, true}}},
        {"a frame without its report", rec(EV_KEY, BTN_LEFT, 1), {}},
        {"other keys, types and values",
         rec(EV_KEY, KEY_A, 1) + rec(EV_KEY, BTN_SIDE, 1) + rec(EV_KEY, BTN_LEFT, 2) + rec(EV_REL, REL_X, 5)
             + rec(EV_KEY, BTN_RIGHT, -1) + rec(EV_MSC, BTN_LEFT, 1) + kSyn,
         {}},
        {"a dropped stretch", rec(EV_KEY, BTN_LEFT, 1) + rec(EV_SYN, SYN_DROPPED, 0) + rec(EV_KEY, BTN_RIGHT, 1)
                                  + kSyn + InputEventFifo::click(BTN_MIDDLE, 1),
         {{MouseButton_Middle, true}}, true},
    };
    for (const Case& c : cases) {
        // The whole input, single bytes, 7 bytes, and one record plus 5. With a 24-byte
        // input_event the last makes pieces of 29, whose ends fall 5, 10, 15 bytes into a record,
        // so one feed both completes a record and leaves part of another.
        for (const qsizetype piece : {c.bytes.size(), qsizetype(1), qsizetype(7), qsizetype(sizeof(input_event) + 5)}) {
            // A new decoder for each piece size, because an unfinished record and a resync request
            // carry over between feeds.
            EvdevRecordDecoder decoder;
            std::vector<Edge> got;
            for (qsizetype at = 0; at < c.bytes.size(); at += piece) {
                const std::vector<Edge> edges = decoder.feed(c.bytes.constData() + at, std::min(piece, c.bytes.size() - at));
                got.insert(got.end(), edges.begin(), edges.end());
            }
            EXPECT_EQ(got, c.edges) << c.name << ", pieces of " << piece;
            EXPECT_EQ(decoder.takeResyncRequest(), c.resync) << c.name;
            // Taking the request clears it, so the second call is false even in the case that
            // expects a resync.
            EXPECT_FALSE(decoder.takeResyncRequest()) << c.name << ": asked once";
        }
    }
}

TEST(EvdevRecordDecoder, GarbageHandsOverOnlyButtonEdgesAndFramesStayBounded)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(50);
    EvdevRecordDecoder decoder;
    QByteArray garbage(1 << 16, Qt::Uninitialized);
    for (char& byte : garbage)
        byte = char(random());
    for (qsizetype at = 0; at < garbage.size();) {
        const qsizetype piece = std::min<qsizetype>(1 + random() % 100, garbage.size() - at);
        for (const Edge& edge : decoder.feed(garbage.constData() + at, piece))
            EXPECT_TRUE(edge.button == MouseButton_Left || edge.button == MouseButton_Right
                        || edge.button == MouseButton_Middle);
        at += piece;
    }
    // A frame that never ends in a report holds a bounded number of edges.
    decoder.reset();
    // The reset above also drops a cut record: 65536 bytes are 2730 records of 24 bytes and 16
    // left over, which would shift every record of the flood.
    QByteArray flood;
    for (int i = 0; i < 1000; ++i)
        flood += rec(EV_KEY, BTN_LEFT, i % 2);
    // The 1000 records alternate release and press, so ignoring repeats would not shorten them; at
    // most 64 edges may come out when the report arrives.
    EXPECT_LE(decoder.feed((flood + kSyn).constData(), flood.size() + kSyn.size()).size(), 64u);
}

class EvdevButtonReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString folder() const { return m_folder.path(); }

    QTemporaryDir m_folder;
    // Lives in the fixture so that it outlasts the readers local to each test, whose handlers
    // point to it.
    Edges m_edges;
};

TEST_F(EvdevButtonReaderTest, ReadsTheStandInsWithMouseButtonsOnly)
{
    InputEventFifo left(folder(), 0);
    InputEventFifo keyboard(folder(), 1, {KEY_A, KEY_B});
    InputEventFifo right(folder(), 7, {KEY_A, BTN_RIGHT});
    ASSERT_TRUE(left.isOpen() && keyboard.isOpen() && right.isOpen());
    ASSERT_TRUE(TestEnvironment::writeFile(folder() + "/mouse0", "not a node"));
    // Listing goes by file name: mouse0 is left out, while the keyboard is still in. The keyboard
    // drops out when the reader starts, hence two devices below.
    EXPECT_EQ(EvdevDeviceFolder::eventNodes(folder()),
              QStringList({left.path(), keyboard.path(), right.path()}));

    EvdevButtonReader reader(folder());
    ASSERT_TRUE(reader.start(m_edges.handler()));
    EXPECT_EQ(reader.deviceCount(), 2);

    // Handed over as they arrive, on this thread.
    ASSERT_TRUE(left.write(InputEventFifo::click(BTN_LEFT, 1)));
    ASSERT_TRUE(m_edges.waitForCount(1));
    ASSERT_TRUE(right.write(InputEventFifo::click(BTN_RIGHT, 1) + InputEventFifo::click(BTN_MIDDLE, 1)));
    ASSERT_TRUE(m_edges.waitForCount(3));
    // One mask over all devices: left is held on one node, right and middle on the other.
    EXPECT_EQ(reader.heldButtons(), MouseButton_Left | MouseButton_Right | MouseButton_Middle);

    // When the tracker asks: a record cut in two counts once it is whole.
    const QByteArray release = InputEventFifo::click(BTN_LEFT, 0);
    // Ten bytes are less than one record, so the count must stay at 3 until the rest is written.
    ASSERT_TRUE(left.write(release.left(10)));
    reader.readPending();
    EXPECT_EQ(m_edges.seen.size(), 3u);
    ASSERT_TRUE(left.write(release.mid(10)));
    reader.readPending();
    // A keyboard's records are never read, and a second press of a held button is none.
    ASSERT_TRUE(keyboard.write(InputEventFifo::click(BTN_LEFT, 1)));
    ASSERT_TRUE(right.write(InputEventFifo::click(BTN_RIGHT, 1)));
    reader.readPending();
    // The condition is never true, so this simply leaves 50 ms for unwanted edges to turn up.
    TestEnvironment::waitFor([] { return false; }, 50);
    const std::vector<Edge> want = {{MouseButton_Left, true}, {MouseButton_Right, true}, {MouseButton_Middle, true},
                                    {MouseButton_Left, false}};
    EXPECT_EQ(m_edges.seen, want);
    EXPECT_EQ(reader.heldButtons(), MouseButton_Right | MouseButton_Middle);

    reader.stop();
    EXPECT_FALSE(reader.isRunning());
    // Left was released before, so this press would be a real change and would show up if the
    // reader were still listening.
    ASSERT_TRUE(left.write(InputEventFifo::click(BTN_LEFT, 1)));
    TestEnvironment::waitFor([] { return false; }, 50);
    EXPECT_EQ(m_edges.seen.size(), want.size()) << "nothing after the stop";
}

TEST_F(EvdevButtonReaderTest, ADeviceThatGoesAwayLetsGoAndOnePluggedInLaterIsRead)
{
    auto first = std::make_unique<InputEventFifo>(folder(), 0);
    EvdevButtonReader reader(folder());
    ASSERT_TRUE(reader.start(m_edges.handler()));
    ASSERT_TRUE(first->write(InputEventFifo::click(BTN_LEFT, 1)));
    ASSERT_TRUE(m_edges.waitForCount(1));

    first->remove();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return reader.deviceCount() == 0; }, 5000));
    // No release was written; the second edge comes from the reader itself when the device
    // disappears.
    ASSERT_TRUE(m_edges.waitForCount(2));
    EXPECT_EQ(m_edges.seen.back(), (Edge{MouseButton_Left, false})) << "its held button is up";
    EXPECT_EQ(reader.heldButtons(), 0);
    EXPECT_TRUE(reader.isRunning()) << "it waits for devices";

    InputEventFifo second(folder(), 4);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return reader.deviceCount() == 1; }, 5000));
    ASSERT_TRUE(second.write(InputEventFifo::click(BTN_MIDDLE, 1) + InputEventFifo::click(BTN_MIDDLE, 0)));
    // Four in all: the first device's press and its implied release, then the two edges of the new
    // device at indexes 2 and 3.
    ASSERT_TRUE(m_edges.waitForCount(4));
    EXPECT_EQ(m_edges.seen[2], (Edge{MouseButton_Middle, true}));
    EXPECT_EQ(m_edges.seen[3], (Edge{MouseButton_Middle, false}));
}

TEST_F(EvdevButtonReaderTest, ItSaysWhetherTheFolderMayBeRead)
{
    EvdevButtonReader reader(folder());
    EXPECT_FALSE(EvdevDeviceFolder::anyReadable(folder())) << "no devices";
    // Starting with no device fails, unlike losing the last device while running, which leaves the
    // reader running.
    EXPECT_FALSE(reader.start(m_edges.handler()));
    EXPECT_FALSE(reader.isRunning());

    InputEventFifo node(folder(), 2);
    ASSERT_TRUE(node.isOpen());
    EXPECT_TRUE(EvdevDeviceFolder::anyReadable(folder()));
    // Mode 0 does not stop root from reading, so the refusal is checked under the unprivileged
    // user, within that object's scope.
    ASSERT_EQ(::chmod(QFile::encodeName(node.path()).constData(), 0), 0);
    {
        // As a user outside the `input` group.
        const AsUnprivilegedUser user;
        EXPECT_FALSE(EvdevDeviceFolder::anyReadable(folder()));
        EXPECT_FALSE(reader.start(m_edges.handler()));
    }
    // A missing folder gives the same answer as an empty one.
    EXPECT_FALSE(EvdevDeviceFolder::anyReadable(QStringLiteral("/nonexistent/input")));
}
