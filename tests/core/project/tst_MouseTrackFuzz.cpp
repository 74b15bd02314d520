// The mouse-track reader fed seeded mutations of valid tracks in both forms: no crash, no
// sanitizer report, and every time and size it keeps within range.
#include "FileFuzzer.h"
#include "project/JsonRead.h"
#include "project/MouseTrackData.h"
#include "project/MouseTrackReader.h"
#include "project/MouseTrackWriter.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using namespace MouseTrack;

namespace {
// A track with every cursor, event and button, a wheel step and a hidden point.
MouseTrackData sampleTrack()
{
    MouseTrackData track(1);
    track.header.x = 1920;
    track.header.width = 1920;
    track.header.height = 1080;
    track.header.startTime = 1700000000000;
    // The fields cycle with different periods, so the 40 points mix their values: point 9 is
    // hidden and has a button (9 % 3 == 0) but no wheel step (9 % 5 == 4). Times run from 0 to 624
    // ms, x from 0 to 1560 and y from 1000 down to 220, all inside the header's size.
    for (int i = 0; i < 40; ++i) {
        MouseTrackPoint point {};
        point.t = i * 16;
        point.x = qint16(i * 40);
        point.y = qint16(1000 - i * 20);
        point.cursorType = qint8(i % 13);
        point.eventType = qint8(i % 7);
        point.button = qint8(i % 3 == 0 ? 1 : 0);
        point.wheel = qint16(i % 5 == 0 ? -3 : 0);
        point.flags = quint8(i % 9 == 0 ? 0 : MouseTrackPoint::kFlagVisible);
        track.addPoint(point);
    }
    track.updateHeaderStats();
    return track;
}

void expectWithinRange(const MouseTrackData& track)
{
    // Widened to 64 bits before std::abs and the addition: the absolute value of the lowest int,
    // or the sum of two large ones, would overflow in int.
    constexpr qint64 kMax = JsonRead::kMaxCoordinate;
    EXPECT_LE(std::abs(qint64(track.header.x)) + std::abs(qint64(track.header.width)), 2 * kMax);
    EXPECT_LE(std::abs(qint64(track.header.y)) + std::abs(qint64(track.header.height)), 2 * kMax);
    EXPECT_TRUE(track.header.duration >= 0 && track.header.duration <= JsonRead::kMaxTimeMs);
    for (const MouseTrackPoint& point : track.points)
        EXPECT_TRUE(point.t >= 0 && point.t <= JsonRead::kMaxTimeMs);
}

void fuzz(FileFuzzer::Kind kind, OutputFormat format, const QString& fileName)
{
    FileFuzzer fuzzer(fileName, kind);
    const QString seedPath = fuzzer.scratchPath(QStringLiteral("seed") + MouseTrackWriter::extension(format));
    MouseTrackWriter writer;
    ASSERT_TRUE(writer.write(sampleTrack(), seedPath, format));
    // A second seed with no points, so that mutations also start from a track that ends after its
    // header data.
    MouseTrackData empty(0);
    const QString emptyPath = fuzzer.scratchPath(QStringLiteral("empty") + MouseTrackWriter::extension(format));
    ASSERT_TRUE(writer.write(empty, emptyPath, format));
    const QList<QByteArray> valid{TestEnvironment::readFile(seedPath), TestEnvironment::readFile(emptyPath)};

    const QString path = fuzzer.scratchPath(fileName);
    int read = 0;
    const int count = fuzzer.run(valid, FileFuzzer::inputCount(3000), [&](const QByteArray& input) {
        ASSERT_TRUE(TestEnvironment::writeFile(path, input));
        // A new reader for every input, so nothing carries over from the one before. The results
        // of validate and readHeader are dropped: on a mutated file either answer is fine, as long
        // as the call returns.
        MouseTrackReader reader;
        reader.validate(path);
        reader.readHeader(path);
        const std::unique_ptr<MouseTrackData> track = reader.read(path);
        // Refusing a mutated file is a correct outcome; the range checks apply just to tracks the
        // reader hands back.
        if (!track)
            return;
        ++read;
        expectWithinRange(*track);
        // last() needs a non-empty list. The two lookups use a time within the track and the
        // largest time allowed, which no in-range point lies beyond.
        if (!track->points.isEmpty()) {
            track->findPointAt(track->points.last().t / 2);
            track->findBoundingPoints(JsonRead::kMaxTimeMs);
        }
    });
    EXPECT_EQ(count, FileFuzzer::inputCount(3000));
    // Keeps the test from passing on refusals alone: with 3000 inputs, more than 300 must be read
    // and so reach the range checks.
    EXPECT_GT(read, count / 10);
    std::printf("mouse-track reader (%s): %d inputs, %d read\n", qPrintable(fileName), count, read);
}
} // namespace

TEST(MouseTrackFuzz, MutatedBinaryTracksReadSafely)
{
    // The format shapes the seeds, but the reader is given just a path, so the file name's ending
    // has to agree with the format and the kind of mutation.
    fuzz(FileFuzzer::Kind::Binary, OutputFormat_Binary, QStringLiteral("track.mtrack"));
}

TEST(MouseTrackFuzz, MutatedJsonTracksReadSafely)
{
    fuzz(FileFuzzer::Kind::Json, OutputFormat_Json, QStringLiteral("track.mtrack.json"));
}
