/*
 * Checks that mouse tracks survive the trip to disk and back in a binary and a JSON form, that
 * damaged or odd input is handled predictably, and that points can be looked up by time. The same
 * small track exists three times: built in memory by smallTrack(), as an annotated hexdump and as
 * a JSON file. Writer tests compare output with the two fixtures, and reader tests turn the
 * fixtures back into the in-memory track, so a format change has to touch all three. Damaged
 * binary input is made by binaryFile(), and points are compared as plain tuples from fields().
 */
#include "project/MouseTrackData.h"
#include "project/MouseTrackReader.h"
#include "project/MouseTrackWriter.h"
#include "TestEnvironment.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace MouseTrack;

namespace {
using TestEnvironment::readFile;
using TestEnvironment::writeFile;

// An ASSERT cannot be used in a function that returns a value, so a fixture that fails to open is
// recorded as a failure and the test carries on with empty bytes.
QByteArray fixture(const QString& name)
{
    QFile file(TestEnvironment::sourcePath(QStringLiteral("tests/core/project/fixtures/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    return file.readAll();
}

// The bytes of an annotated hexdump: pairs of hex digits, '#' to the end of a line ignored.
QByteArray hexFixture(const QString& name)
{
    // A line such as "44 55 # note" is cut at the '#', trimmed, stripped of its spaces and added
    // as "4455"; a line that is all comment adds nothing.
    QByteArray hex;
    for (const QByteArray& line : fixture(name).split('\n'))
        hex += line.left(line.indexOf('#') < 0 ? line.size() : line.indexOf('#')).simplified().replace(' ', "");
    return QByteArray::fromHex(hex);
}

// Unlike fixture(), gives empty bytes without a failure when the file cannot be opened, so the
// caller's comparison has to catch it.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// The defaults describe a plain visible move with no button; a test names only the values it cares
// about.
MouseTrackPoint point(qint64 t, qint16 x, qint16 y, qint8 cursor = 0, qint8 event = 0, qint8 button = 0,
                      qint16 wheel = 0, quint8 flags = MouseTrackPoint::kFlagVisible)
{
    return MouseTrackPoint {t, x, y, cursor, event, button, wheel, flags};
}

// The track the fixtures hold.
MouseTrackData smallTrack()
{
    // The argument becomes the header's screen index, which the read-back test expects to be 1.
    MouseTrackData track(1);
    track.header.x = 1920;
    track.header.width = 3840;
    track.header.height = 2160;
    track.header.startTime = 1700000000123;
    track.header.duration = 250;
    track.header.pointCount = 5; // stale on purpose: the writer counts the points itself
    track.addPoint(point(0, 10, 20));
    // Flags 3 is visible plus button-held. This is the point that differs between the two forms,
    // because JSON drops the second flag.
    track.addPoint(point(120, -5, 300, CursorType_IBeam, MouseEvent_Down, MouseButton_Left, 0, 3));
    track.addPoint(point(250, 640, 480, CursorType_OpenHand, MouseEvent_Wheel, 0, -120, 0));
    return track;
}

// Tuples can be compared and printed by the test framework, and widening the 8-bit members to int
// makes them print as numbers. The order is t, x, y, cursor, event, button, wheel, flags, so index
// 7 is the flags.
std::vector<std::tuple<qint64, int, int, int, int, int, int, int>> fields(const MouseTrackData& track)
{
    std::vector<std::tuple<qint64, int, int, int, int, int, int, int>> out;
    // Copies: the packed members must not be bound to references.
    for (const MouseTrackPoint& p : track.points)
        out.emplace_back(qint64(p.t), int(p.x), int(p.y), int(p.cursorType), int(p.eventType), int(p.button),
                         int(p.wheel), int(p.flags));
    return out;
}

// A binary file whose header promises `promised` points followed by `bytes` bytes of points.
QByteArray binaryFile(quint32 promised, int bytes, quint16 version = 1, qint32 magic = MouseTrackHeader::kMagic)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // QDataStream is big-endian unless told otherwise, while the file format is little-endian.
    stream.setByteOrder(QDataStream::LittleEndian);
    MouseTrackHeader header;
    header.magic = magic;
    header.version = version;
    // The cast keeps the bit pattern: 0xFFFFFFFF goes into the signed field as -1.
    header.pointCount = qint32(promised);
    header.writeBinary(stream);
    // Writes enough whole points to cover `bytes`; the truncate below then cuts the last one. For
    // 135 bytes, i runs from 0 to 7, giving 144 bytes of points that are cut to 135. Point i has t
    // = 10i, x = i and y = 2i, so a test can tell which points arrived.
    for (int i = 0; i * MouseTrackPoint::kBinarySize < bytes; ++i)
        point(i * 10, qint16(i), qint16(2 * i)).writeBinary(stream);
    data.truncate(MouseTrackHeader::kBinarySize + bytes);
    return data;
}

// Each test gets its own object and with it its own temporary folder, removed when the test ends,
// so equal file names in different tests do not collide.
class MouseTrackFiles : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(MouseTrackFiles, BinaryFormIsTheFixtureByteForByte)
{
    MouseTrackWriter writer;
    ASSERT_TRUE(writer.write(smallTrack(), path("small"), OutputFormat_Binary));
    // The writer was given a name without an extension and adds the one that belongs to the
    // format.
    EXPECT_EQ(writer.lastWrittenPath(), path("small.mtrack"));
    const QByteArray expected = hexFixture("small.mtrack.hex");
    // Checks the fixture itself first: a 60-byte header and three points of 18 bytes, 114 in all.
    // A slip in the hexdump then shows up here and not as a writer error.
    ASSERT_EQ(expected.size(), 60 + 3 * 18);
    EXPECT_EQ(readAll(path("small.mtrack")).toHex(' '), expected.toHex(' '));
}

TEST_F(MouseTrackFiles, JsonFormIsTheFixtureByteForByte)
{
    MouseTrackWriter writer;
    ASSERT_TRUE(writer.write(smallTrack(), path("small"), OutputFormat_Json));
    EXPECT_EQ(writer.lastWrittenPath(), path("small.mtrack.json"));
    // Compared as strings so that a mismatch prints as readable text.
    EXPECT_EQ(QString::fromUtf8(readAll(path("small.mtrack.json"))), QString::fromUtf8(fixture("small.mtrack.json")));
}

// The reverse of the two tests above: both fixtures must give the same header, and the same points
// apart from one flag.
TEST_F(MouseTrackFiles, FixturesReadBackAsTheTrack)
{
    writeFile(path("binary.mtrack"), hexFixture("small.mtrack.hex"));
    writeFile(path("json.mtrack.json"), fixture("small.mtrack.json"));
    MouseTrackReader reader;
    const auto binary = reader.read(path("binary.mtrack"));
    const auto json = reader.read(path("json.mtrack.json"));
    ASSERT_TRUE(binary && json) << qPrintable(reader.errorString());

    const MouseTrackData expected = smallTrack();
    EXPECT_EQ(fields(*binary), fields(expected));
    for (const MouseTrackData* track : {binary.get(), json.get()}) {
        EXPECT_EQ(track->header.magic, 0x555A5544);
        EXPECT_EQ(track->header.version, 1);
        EXPECT_EQ(track->header.screenIndex, 1);
        EXPECT_EQ(track->header.x, 1920);
        EXPECT_EQ(track->header.width, 3840);
        EXPECT_EQ(track->header.height, 2160);
        EXPECT_EQ(track->header.startTime, 1700000000123);
        EXPECT_EQ(track->header.duration, 250);
        // Three, not the stale 5 that smallTrack() puts in its header.
        EXPECT_EQ(track->header.pointCount, 3);
    }
    // The JSON form has no button-held flag.
    auto jsonExpected = fields(expected);
    std::get<7>(jsonExpected[1]) = MouseTrackPoint::kFlagVisible;
    EXPECT_EQ(fields(*json), jsonExpected);
}

TEST_F(MouseTrackFiles, TruncatedFileReadsItsWholePoints)
{
    // Ten promised, seven whole points and half of the eighth present.
    writeFile(path("cut.mtrack"), binaryFile(10, 7 * 18 + 9));
    MouseTrackReader reader;
    const auto track = reader.read(path("cut.mtrack"));
    ASSERT_TRUE(track);
    ASSERT_EQ(track->points.size(), 7);
    // The seventh point has i = 6, hence t = 60 and y = 12.
    EXPECT_EQ(qint64(track->points.last().t), 60);
    EXPECT_EQ(int(track->points.last().y), 12);
    // The header keeps the promised count after a short read, so points.size() is the number to
    // rely on.
    EXPECT_EQ(track->header.pointCount, 10);
    // The read succeeds and still leaves a message, so a non-empty errorString() does not by
    // itself mean failure. Points are numbered from 0: 7 is the half-present eighth.
    EXPECT_EQ(reader.errorString(), "Unexpected end of file at point 7");
}

TEST_F(MouseTrackFiles, HugePointCountReservesOnlyWhatTheFileHolds)
{
    // 0xFFFFFFFF promised points would ask for 77 GB; the file holds two.
    writeFile(path("liar.mtrack"), binaryFile(0xFFFFFFFFu, 2 * 18));
    MouseTrackReader reader;
    const auto track = reader.read(path("liar.mtrack"));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->points.size(), 2);
    // Leaves room for the container to round up, yet is far below the promised count.
    EXPECT_LE(track->points.capacity(), 16);
    EXPECT_EQ(reader.errorString(), "Unexpected end of file at point 2");
}

// Versions 0 and 1 are accepted and 2 is refused. A wrong magic number and a header cut to 40 of
// its 60 bytes end in the same message as a wrong version.
TEST_F(MouseTrackFiles, BinaryHeaderChecks)
{
    struct Case { QByteArray bytes; bool accepted; };
    const Case cases[] = {
        {binaryFile(1, 18, 0), true},
        {binaryFile(1, 18, 1), true},
        {binaryFile(1, 18, 2), false},
        {binaryFile(1, 18, 1, 0x55445A55), false},
        {binaryFile(0, 0).left(40), false},
    };
    for (const Case& c : cases) {
        writeFile(path("h.mtrack"), c.bytes);
        MouseTrackReader reader;
        const auto track = reader.read(path("h.mtrack"));
        EXPECT_EQ(bool(track), c.accepted) << c.bytes.left(8).toHex().constData();
        if (!c.accepted)
            EXPECT_EQ(reader.errorString(), "Invalid file format or version");
    }
    MouseTrackReader reader;
    EXPECT_FALSE(reader.read(path("missing.mtrack")));
    // Only the start is compared, as the text goes on after the colon.
    EXPECT_TRUE(reader.errorString().startsWith("Cannot open file: "));
}

// write() accepts a track without points and the file reads back as a valid track, whereas
// writeMultiple() leaves such tracks out.
TEST_F(MouseTrackFiles, EmptyTrackIsJustAHeader)
{
    MouseTrackData empty(0);
    MouseTrackWriter writer;
    ASSERT_TRUE(writer.write(empty, path("empty"), OutputFormat_Binary));
    EXPECT_EQ(readAll(path("empty.mtrack")).size(), 60);
    MouseTrackReader reader;
    const auto track = reader.read(path("empty.mtrack"));
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->points.isEmpty());
    EXPECT_EQ(track->header.pointCount, 0);
}

// Missing or unusable values fall back to defaults instead of rejecting the point. 12.9 loses its
// fraction, 70000 wraps in 16 bits to 70000 - 65536 = 4464, names are case-sensitive so "Hand"
// becomes code 0, and the string "7" counts as 0. A missing "visible" means visible, but a present
// one that is not a boolean, such as 0, means hidden.
TEST_F(MouseTrackFiles, JsonPointsAreReadTolerantly)
{
    struct Case { const char* json; std::tuple<qint64, int, int, int, int, int, int, int> expected; };
    const Case cases[] = {
        {R"({"t": 5, "x": 1, "y": 2, "cursor": "hand", "event": "up", "button": "right"})", {5, 1, 2, 1, 2, 2, 0, 1}},
        {R"({"t": 12.9, "x": 70000, "y": -1})", {12, 4464, -1, 0, 0, 0, 0, 1}},
        {R"({"cursor": "app_starting", "event": "dblclick"})", {0, 0, 0, 12, 6, 0, 0, 1}},
        {R"({"cursor": "Hand", "event": "Down", "button": "none"})", {0, 0, 0, 0, 0, 0, 0, 1}},
        {R"({"button": "x2", "wheel": 3, "visible": true})", {0, 0, 0, 0, 0, 16, 3, 1}},
        {R"({"visible": 0})", {0, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"visible": false, "x": "7"})", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const MouseTrackPoint p = MouseTrackPoint::fromJson(QJsonDocument::fromJson(c.json).object());
        MouseTrackData track(0);
        track.addPoint(p);
        EXPECT_EQ(fields(track).front(), c.expected) << c.json;
    }
}

TEST_F(MouseTrackFiles, JsonNamesFallBackForUnknownCodes)
{
    // Codes 20, 9 and 3 have no name of their own in the JSON form, so they are written as the
    // names for code 0 and come back as 0.
    MouseTrackPoint p = point(0, 0, 0, 20, 9, 3, 0, MouseTrackPoint::kFlagVisible | MouseTrackPoint::kFlagButtonHeld);
    const QJsonObject object = p.toJson();
    EXPECT_EQ(object.value("cursor").toString(), "arrow");
    EXPECT_EQ(object.value("event").toString(), "move");
    EXPECT_EQ(object.value("button").toString(), "none");
    // Visible and a wheel of 0 are what the reader assumes when the keys are absent, so the writer
    // omits them.
    EXPECT_FALSE(object.contains("visible"));
    EXPECT_FALSE(object.contains("wheel"));
    const MouseTrackPoint back = MouseTrackPoint::fromJson(object);
    EXPECT_EQ(int(back.button), 0);
    EXPECT_EQ(int(back.flags), MouseTrackPoint::kFlagVisible);
}

// Duration and point count come from the points and not from the file: 400 - 100 = 300 replaces
// the stated 999. The entries 3 and "skip" are not objects and are passed over.
TEST_F(MouseTrackFiles, JsonTrackRecomputesItsStatistics)
{
    writeFile(path("t.mtrack.json"), R"({"version": 1, "screen": {"index": 2, "offset": [5], "size": [7, "x"]},
        "recording": {"startTime": 9.5, "duration": 999},
        "points": [{"t": 100}, 3, "skip", {"t": 400}]})");
    MouseTrackReader reader;
    const auto track = reader.read(path("t.mtrack.json"));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->points.size(), 2);
    EXPECT_EQ(track->header.duration, 300);
    EXPECT_EQ(track->header.pointCount, 2);
    EXPECT_EQ(track->header.screenIndex, 2);
    EXPECT_EQ(track->header.x, 0); // an offset of one element is ignored
    EXPECT_EQ(track->header.width, 7);
    EXPECT_EQ(track->header.height, 0);
    EXPECT_EQ(track->header.startTime, 9);

    // Valid JSON of the wrong shape and JSON that does not parse give different messages.
    writeFile(path("bad.mtrack.json"), "[1, 2]");
    EXPECT_FALSE(reader.read(path("bad.mtrack.json")));
    EXPECT_EQ(reader.errorString(), "Invalid JSON structure: expected object");
    writeFile(path("bad.mtrack.json"), "{\"points\": ");
    EXPECT_FALSE(reader.read(path("bad.mtrack.json")));
    EXPECT_TRUE(reader.errorString().startsWith("JSON parse error: "));
}

// Content outranks the name: JSON in a .mtrack file is detected as JSON. With an empty or missing
// file the name decides, ignoring case, and anything not recognised as JSON counts as binary.
TEST_F(MouseTrackFiles, FormatFollowsNameAndFirstByte)
{
    writeFile(path("x.mtrack"), fixture("small.mtrack.json"));
    writeFile(path("y.mtrack"), "");
    EXPECT_EQ(MouseTrackReader::detectFormat(path("x.mtrack")), OutputFormat_Json);
    EXPECT_EQ(MouseTrackReader::detectFormat(path("y.mtrack")), OutputFormat_Binary);
    EXPECT_EQ(MouseTrackReader::detectFormat(path("none.MTRACK.JSON")), OutputFormat_Json);
    EXPECT_EQ(MouseTrackReader::detectFormat(path("none.txt")), OutputFormat_Binary);
    MouseTrackReader reader;
    const auto track = reader.read(path("x.mtrack"));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->points.size(), 3);

    MouseTrackWriter writer;
    ASSERT_TRUE(writer.write(smallTrack(), path("upper.MTRACK"), OutputFormat_Binary));
    // The extension is recognised in any case, so no second one is added.
    EXPECT_EQ(writer.lastWrittenPath(), path("upper.MTRACK"));
}

TEST_F(MouseTrackFiles, ValidateAndReadHeader)
{
    writeFile(path("ok.mtrack"), hexFixture("small.mtrack.hex"));
    // The 56 zero bytes fill the header up to its full 60, so only the magic number is at fault.
    writeFile(path("bad.mtrack"), QByteArray("DUZZ") + QByteArray(56, '\0'));
    writeFile(path("partial.mtrack.json"), R"({"screen": {"index": 4}})");
    writeFile(path("list.mtrack.json"), "[]");
    MouseTrackReader reader;
    EXPECT_TRUE(reader.validate(path("ok.mtrack")));
    EXPECT_FALSE(reader.validate(path("bad.mtrack")));
    EXPECT_EQ(reader.errorString(), "Invalid magic number");
    EXPECT_FALSE(reader.validate(path("list.mtrack.json")));
    EXPECT_EQ(reader.errorString(), "Invalid JSON structure");
    // The order matters here: the expected message is the one left by the list file just before,
    // on the same reader.
    EXPECT_FALSE(reader.validate(path("partial.mtrack.json")));
    EXPECT_EQ(reader.errorString(), "Invalid JSON structure"); // left unchanged
    EXPECT_FALSE(reader.validate(path("missing.mtrack")));
    EXPECT_EQ(reader.errorString(), "Cannot open file");

    EXPECT_EQ(reader.readHeader(path("ok.mtrack")).startTime, 1700000000123);
    // readHeader() still delivers what it finds in a file that validate() refuses.
    EXPECT_EQ(reader.readHeader(path("partial.mtrack.json")).screenIndex, 4);
    // The bytes of "DUZZ" are 44 55 5A 5A, which read as little-endian give 0x5A5A5544.
    EXPECT_EQ(reader.readHeader(path("bad.mtrack")).magic, 0x5A5A5544); // no checks here
}

TEST_F(MouseTrackFiles, MultipleTracksSkipEmptyOnes)
{
    MouseTrackData three = smallTrack();
    MouseTrackData none(1);
    const QMap<int, MouseTrackData*> tracks = {{0, &three}, {1, &none}, {2, nullptr}};
    MouseTrackWriter writer;
    // The result is the number of files written: the empty track and the null pointer are skipped
    // without an error.
    EXPECT_EQ(writer.writeMultiple(tracks, path("mouse"), OutputFormat_Binary), 1);
    EXPECT_TRUE(QFile::exists(path("mouse_screen0.mtrack")));
    EXPECT_FALSE(QFile::exists(path("mouse_screen1.mtrack")));

    // Of these four only screen 7 qualifies: 8 has no valid header, 9 is in the other format and X
    // is not a number.
    writeFile(path("mouse_screen7.mtrack"), hexFixture("small.mtrack.hex"));
    writeFile(path("mouse_screen8.mtrack"), "junk");
    writeFile(path("mouse_screen9.mtrack.json"), fixture("small.mtrack.json"));
    writeFile(path("mouse_screenX.mtrack"), hexFixture("small.mtrack.hex"));
    MouseTrackReader reader;
    const auto read = reader.readMultiple(path("mouse"), OutputFormat_Binary);
    std::vector<int> indices;
    for (const auto& [index, track] : read)
        indices.push_back(index);
    // The keys come from the file names, since the headers of both tracks say screen 1.
    EXPECT_EQ(indices, (std::vector<int>{0, 7}));
}

TEST_F(MouseTrackFiles, FailedWriteKeepsTheOldFile)
{
    // A file-size limit makes the disk "full" even for root.
    MouseTrackWriter writer;
    ASSERT_TRUE(writer.write(smallTrack(), path("keep"), OutputFormat_Binary));
    ASSERT_TRUE(writer.write(smallTrack(), path("keep"), OutputFormat_Json));
    const QByteArray oldBinary = readAll(path("keep.mtrack"));
    const QByteArray oldJson = readAll(path("keep.mtrack.json"));
    MouseTrackData big(0);
    // 1000 points of 18 bytes plus the header make 18060 bytes, well over the 4096-byte limit set
    // below; the small files fit easily.
    for (int i = 0; i < 1000; ++i)
        big.addPoint(point(i, 1, 1));

    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process; when it is ignored, the oversized write fails with an
    // error the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so an unprivileged process can raise it again afterwards.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    // Results are kept in variables and checked after the limit is lifted, so that the test
    // framework's own output is not subject to it. The first message is copied before the second
    // write reuses the writer.
    const bool binaryWritten = writer.write(big, path("keep"), OutputFormat_Binary);
    const QString binaryError = writer.errorString();
    const bool jsonWritten = writer.write(big, path("keep"), OutputFormat_Json);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(binaryWritten);
    EXPECT_FALSE(binaryError.isEmpty());
    EXPECT_FALSE(jsonWritten);
    EXPECT_EQ(readAll(path("keep.mtrack")), oldBinary);
    EXPECT_EQ(readAll(path("keep.mtrack.json")), oldJson);
    // Still the path of the last successful write, the small JSON file.
    EXPECT_EQ(writer.lastWrittenPath(), path("keep.mtrack.json"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";

    // writeBinary() takes the path as given; here the folder does not exist, so opening the file
    // already fails.
    EXPECT_FALSE(writer.writeBinary(big, path("no/such/folder.mtrack")));
    EXPECT_TRUE(writer.errorString().startsWith("Cannot open file for writing: "));
}

TEST(MouseTrackSearch, NearestAndBoundingPoints)
{
    MouseTrackData track(0);
    EXPECT_EQ(track.findPointAt(0), nullptr);
    EXPECT_EQ(track.findBoundingPoints(0).first, nullptr);
    EXPECT_EQ(track.findBoundingPoints(0).second, nullptr);
    for (qint64 t : {0, 10, 20})
        track.addPoint(point(t, 0, 0));

    // On a tie the earlier point is nearest: 5 gives 0 and 15 gives 10. "after" is the first point
    // at or past t and "before" the one preceding it, so an exact hit on 10 gives 0 and 10.
    // Outside the track both are the end point: -5 gives 0 and 0, 25 gives 20 and 20.
    struct Case { qint64 t; qint64 nearest; qint64 before; qint64 after; };
    const Case cases[] = {
        {-5, 0, 0, 0},  {0, 0, 0, 0},    {4, 0, 0, 10},   {5, 0, 0, 10}, {6, 10, 0, 10},
        {10, 10, 0, 10}, {15, 10, 10, 20}, {16, 20, 10, 20}, {20, 20, 10, 20}, {25, 20, 20, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qint64(track.findPointAt(c.t)->t), c.nearest) << c.t;
        const auto [before, after] = track.findBoundingPoints(c.t);
        EXPECT_EQ(qint64(before->t), c.before) << c.t;
        EXPECT_EQ(qint64(after->t), c.after) << c.t;
    }

    MouseTrackData one(0);
    one.addPoint(point(50, 0, 0));
    // Comparing addresses shows that the results point into the track's own list and are not
    // copies, so they must not be kept across a change to the points.
    EXPECT_EQ(one.findBoundingPoints(0).first, &one.points.first());
    EXPECT_EQ(one.findBoundingPoints(99).second, &one.points.first());
}
