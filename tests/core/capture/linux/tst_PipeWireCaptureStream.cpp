#include "PipeWireTestServer.h"
#include "PipeWireTestSource.h"
#include "TestEnvironment.h"
#include "capture/PixelBuffer.h"
#include "capture/StreamCursor.h"
#include "capture/WallClock.h"
#include "capture/linux/PipeWireCaptureStream.h"
#include "capture/linux/PipeWirePictureReader.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

namespace {
using Source = PipeWireTestSource;

PipeWireTestServer* server = nullptr;

class PipeWireCaptureStreamTest : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        server = new PipeWireTestServer;
        QString error;
        if (!server->start(&error)) {
            ADD_FAILURE() << error.toStdString();
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

protected:
    void SetUp() override
    {
        ASSERT_NE(server, nullptr);
        StreamCursor::reset();
    }
};

QColor pixelAt(const PixelBuffer& buffer, int x, int y)
{
    const std::uint8_t* p = buffer.planeData(0) + std::size_t(y) * buffer.planeStride(0) + std::size_t(x) * 4;
    return QColor(p[2], p[1], p[0], p[3]);
}

bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// What the handlers were given, from the stream's thread.
struct Received
{
    std::mutex mutex;
    int frames = 0;
    QList<qint64> stamps;
    QList<QColor> centres; // the middle pixel of each frame
    PixelBufferRef last;
    bool keepAll = false; // holds every frame, as a stalled consumer would
    QList<PixelBufferRef> kept;
    QStringList failures;

    CaptureStream::Handlers handlers()
    {
        CaptureStream::Handlers h;
        h.frame = [this](PixelBufferRef buffer, qint64 stampMs) {
            std::lock_guard lock(mutex);
            ++frames;
            stamps.append(stampMs);
            centres.append(pixelAt(*buffer, buffer->width() / 2, buffer->height() / 2));
            if (keepAll && (kept.isEmpty() || kept.last().get() != buffer.get()))
                kept.append(buffer);
            last = std::move(buffer);
        };
        h.failed = [this](const QString& why) {
            std::lock_guard lock(mutex);
            failures.append(why);
        };
        return h;
    }
    PixelBufferRef latest()
    {
        std::lock_guard lock(mutex);
        return last;
    }
    // Waits for a frame the predicate accepts.
    bool waitFor(const std::function<bool(const PixelBuffer&)>& accept, int timeoutMs = 5000)
    {
        return TestEnvironment::waitFor([&] {
            const PixelBufferRef frame = latest();
            return frame && accept(*frame);
        }, timeoutMs);
    }
    bool waitForColor(const QColor& color, int timeoutMs = 5000)
    {
        return waitFor([&](const PixelBuffer& b) { return near(pixelAt(b, b.width() / 2, b.height() / 2), color); },
                       timeoutMs);
    }
    // Whether any frame so far showed the colour.
    bool showed(const QColor& color)
    {
        std::lock_guard lock(mutex);
        return std::any_of(centres.begin(), centres.end(), [&](const QColor& c) { return near(c, color); });
    }
    int failureCount()
    {
        std::lock_guard lock(mutex);
        return failures.size();
    }
};

// A source on the test server, started.
std::unique_ptr<Source> startedSource(const Source::Options& options)
{
    auto source = std::make_unique<Source>(options);
    QString error;
    EXPECT_TRUE(source->start(server->runtimeDir(), &error)) << error.toStdString();
    return source;
}

PortalStream portalFor(const Source& source, const QRect& desktop, bool cursorAsMetadata = false)
{
    PortalStream portal;
    portal.pipewireFd = server->openRemote();
    portal.nodeId = source.nodeId();
    portal.size = source.size();
    portal.cursorAsMetadata = cursorAsMetadata;
    portal.desktopGeometry = desktop;
    return portal;
}

// A source of its own and a capture stream on its node, whose handlers record what they get.
struct Capture
{
    struct Setup
    {
        Source::Options source;
        QRect desktop{0, 0, 320, 240};
        bool cursorAsMetadata = false;
        int fps = 30;
    };

    explicit Capture(const Setup& setup)
        : source(startedSource(setup.source))
        , stream(portalFor(*source, setup.desktop, setup.cursorAsMetadata), setup.fps, nullptr)
    {
    }
    // Starts the stream; false with the reason in error.
    bool start() { return stream.start(received.handlers(), &error); }
    std::string why() const { return error.description.toStdString(); }

    std::unique_ptr<Source> source;
    Received received;
    PipeWireCaptureStream stream;
    CaptureStreamError error;
};

Capture::Setup setupWith(const Source::Options& options, const QRect& desktop = QRect(0, 0, 320, 240),
                         bool cursorAsMetadata = false)
{
    Capture::Setup setup;
    setup.source = options;
    setup.desktop = desktop;
    setup.cursorAsMetadata = cursorAsMetadata;
    return setup;
}

// Four quadrants of known colours, the lower ones half transparent.
QImage quadrants(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, QColor(255, 0, 0));
    painter.fillRect(w, 0, size.width() - w, h, QColor(0, 255, 0));
    painter.fillRect(0, h, w, size.height() - h, QColor(0, 0, 255, 128));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(200, 150, 50, 128));
    return image;
}
}

// Each format and memory reaches the frame with its colours, opaque, in BGRA, from where the
// chunk's offset and stride say it is and cut to the producer's crop.
TEST_F(PipeWireCaptureStreamTest, EachFormatGivesItsColoursOpaque)
{
    struct Case {
        Source::PixelFormat format;
        Source::Memory memory;
        std::optional<QRect> crop;
    };
    const Case cases[] = {
        {Source::PixelFormat::BGRx, Source::Memory::MemFd, std::nullopt},
        {Source::PixelFormat::BGRA, Source::Memory::MemFd, std::nullopt},
        {Source::PixelFormat::RGBx, Source::Memory::MemFd, std::nullopt},
        {Source::PixelFormat::RGBA, Source::Memory::MemFd, std::nullopt},
        {Source::PixelFormat::RGBx, Source::Memory::LinearDmaBuf, std::nullopt},
        {Source::PixelFormat::BGRA, Source::Memory::LinearDmaBuf, std::nullopt},
        {Source::PixelFormat::BGRx, Source::Memory::MemFd, QRect(40, 20, 40, 30)},
    };
    const QSize size(96, 64);
    const QImage picture = quadrants(size);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " memory " << int(c.memory) << " crop "
                                        << c.crop.has_value());
        Source::Options options;
        options.format = c.format;
        options.memory = c.memory;
        options.size = size;
        options.crop = c.crop;
        Capture capture(setupWith(options, QRect(0, 0, 96, 64)));
        ASSERT_TRUE(capture.start()) << capture.why();
        ASSERT_TRUE(capture.source->push(picture));
        const QRect kept = c.crop.value_or(QRect(QPoint(0, 0), size));
        ASSERT_TRUE(capture.received.waitFor([&](const PixelBuffer& b) { return b.size() == kept.size(); }));
        const PixelBufferRef frame = capture.received.latest();
        ASSERT_EQ(frame->format(), PixelBuffer::Format::BGRA8);
        for (int y = 0; y < kept.height(); y += 3) {
            for (int x = 0; x < kept.width(); x += 3) {
                QColor expected = picture.pixelColor(kept.x() + x, kept.y() + y);
                expected.setAlpha(255);
                const QColor got = pixelAt(*frame, x, y);
                ASSERT_TRUE(near(got, expected)) << x << "," << y << " got " << got.name(QColor::HexArgb).toStdString()
                                                 << " expected " << expected.name(QColor::HexArgb).toStdString();
            }
        }
        capture.stream.stop();
        EXPECT_EQ(capture.received.failureCount(), 0);
    }
}

// Buffers that carry no picture (an empty chunk, a corrupted one) leave the last picture as it
// was.
TEST_F(PipeWireCaptureStreamTest, BuffersWithoutAPictureAreSkipped)
{
    Capture capture(setupWith(Source::Options()));
    ASSERT_TRUE(capture.start()) << capture.why();
    ASSERT_TRUE(capture.source->pushColor(Qt::red));
    ASSERT_TRUE(capture.received.waitForColor(Qt::red));
    ASSERT_TRUE(capture.source->pushColor(Qt::green, Source::Chunk::Corrupted));
    ASSERT_TRUE(capture.source->pushColor(Qt::blue, Source::Chunk::Empty));
    ASSERT_TRUE(capture.source->pushColor(Qt::white));
    ASSERT_TRUE(capture.received.waitForColor(Qt::white));
    EXPECT_FALSE(capture.received.showed(Qt::green));
    EXPECT_FALSE(capture.received.showed(Qt::blue));
    capture.stream.stop();
    EXPECT_EQ(capture.received.failureCount(), 0);
}

// A source that sends one picture and then nothing still gives the capture's rate, each frame
// stamped on the frame grid the capture was aligned to; a new rate is taken up.
TEST_F(PipeWireCaptureStreamTest, AStillSourceKeepsTheRateOnTheGrid)
{
    Capture::Setup setup = setupWith(Source::Options());
    setup.fps = 20;
    Capture capture(setup);
    ASSERT_TRUE(capture.start()) << capture.why();
    const auto origin = std::chrono::steady_clock::now() + std::chrono::milliseconds(7);
    const qint64 originWallUs
        = WallClock::nowUsec() + std::chrono::duration_cast<std::chrono::microseconds>(origin - std::chrono::steady_clock::now()).count();
    capture.stream.alignFrames(origin);
    ASSERT_TRUE(capture.source->pushColor(Qt::cyan));
    ASSERT_TRUE(capture.received.waitForColor(Qt::cyan));

    struct Case {
        int fps;
        int seconds;
    };
    for (const Case c : {Case{20, 2}, Case{30, 1}}) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps");
        capture.stream.setFrameRate(c.fps);
        QTest::qWait(200);
        {
            std::lock_guard lock(capture.received.mutex);
            capture.received.stamps.clear();
        }
        QTest::qWait(c.seconds * 1000);
        QList<qint64> stamps;
        {
            std::lock_guard lock(capture.received.mutex);
            stamps = capture.received.stamps;
        }
        const int expected = c.fps * c.seconds;
        EXPECT_GE(stamps.size(), expected * 9 / 10);
        EXPECT_LE(stamps.size(), expected + 2);
        const double periodMs = 1000.0 / c.fps;
        for (qint64 stamp : stamps) {
            const double periods = (stamp * 1000.0 - originWallUs) / (periodMs * 1000.0);
            ASSERT_NEAR(periods, std::round(periods), 1.5 / periodMs) << "stamp " << stamp << " off the grid";
        }
        for (int i = 1; i < stamps.size(); ++i)
            ASSERT_GT(stamps[i], stamps[i - 1]);
    }
    EXPECT_EQ(capture.source->pushedFrames(), 1);
    capture.stream.stop();
}

// A size change of the stream is followed: frames come in the new size, and nothing fails.
TEST_F(PipeWireCaptureStreamTest, ASizeChangeIsFollowed)
{
    Source::Options options;
    options.size = QSize(64, 48);
    Capture capture(setupWith(options, QRect(0, 0, 64, 48)));
    ASSERT_TRUE(capture.start()) << capture.why();
    ASSERT_TRUE(capture.source->pushColor(Qt::red));
    ASSERT_TRUE(capture.received.waitFor([](const PixelBuffer& b) { return b.size() == QSize(64, 48); }));
    for (const QSize size : {QSize(128, 72), QSize(40, 30)}) {
        ASSERT_TRUE(capture.source->resize(size));
        ASSERT_TRUE(capture.source->pushColor(Qt::yellow));
        ASSERT_TRUE(capture.received.waitFor([&](const PixelBuffer& b) {
            return b.size() == size && near(pixelAt(b, size.width() - 1, size.height() - 1), QColor(Qt::yellow));
        })) << size.width() << "x" << size.height();
        ASSERT_TRUE(capture.source->pushColor(Qt::red));
        ASSERT_TRUE(capture.received.waitForColor(Qt::red));
    }
    capture.stream.stop();
    EXPECT_EQ(capture.received.failureCount(), 0);
}

// The cursor beside the picture reaches StreamCursor as sent: its hot spot mapped onto the
// desktop rectangle the stream shows, hidden when the producer says so, and a new shape only
// when the bitmap changes (in either byte order). Updates without a picture count too.
TEST_F(PipeWireCaptureStreamTest, CursorMetadataReachesTheStreamCursor)
{
    Source::Options options;
    options.size = QSize(320, 240);
    options.cursorMetadata = true;
    std::unique_ptr<Source> source = startedSource(options);
    // Half the stream's pixels, on the second monitor.
    const QRect desktop(1920 + 100, 50, 160, 120);
    Received received;
    PipeWireCaptureStream stream(portalFor(*source, desktop, true), 30, nullptr);
    CaptureStreamError error;
    ASSERT_TRUE(stream.start(received.handlers(), &error)) << error.description.toStdString();
    EXPECT_EQ(StreamCursor::source(), StreamCursor::Source::StreamMetadata);

    QImage arrow(16, 24, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    QPainter(&arrow).fillRect(0, 0, 8, 12, QColor(255, 0, 0, 255));
    QImage hand(20, 20, QImage::Format_ARGB32_Premultiplied);
    hand.fill(QColor(0, 0, 128, 128));

    struct Step {
        Source::Cursor cursor;
        Source::Chunk chunk;
        QPoint expectedPosition;
        bool expectedVisible;
        bool newShape;
        QImage expectedShape;
    };
    const Step steps[] = {
        {{true, QPoint(100, 60), QPoint(3, 4), arrow, true}, Source::Chunk::Picture, QPoint(2020 + 50, 50 + 30), true, true, arrow},
        {{true, QPoint(200, 100), QPoint(3, 4), arrow, true}, Source::Chunk::Picture, QPoint(2020 + 100, 50 + 50), true, false, arrow},
        {{true, QPoint(10, 230), QPoint(3, 4), arrow, true}, Source::Chunk::Empty, QPoint(2020 + 5, 50 + 115), true, false, arrow},
        {{true, QPoint(10, 230), QPoint(9, 9), hand, false}, Source::Chunk::Empty, QPoint(2020 + 5, 50 + 115), true, true, hand},
        {{false, QPoint(), QPoint(), hand, false}, Source::Chunk::Picture, QPoint(2020 + 5, 50 + 115), false, false, hand},
        {{true, QPoint(0, 0), QPoint(9, 9), arrow, false}, Source::Chunk::Picture, QPoint(2020, 50), true, true, arrow},
    };
    quint64 serial = 0;
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        source->setCursor(step.cursor);
        ASSERT_TRUE(source->pushColor(Qt::gray, step.chunk));
        // Each step differs from the one before in what it shows or in its shape.
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            const StreamCursor::State state = StreamCursor::current();
            return state.visible == step.expectedVisible && state.position == step.expectedPosition
                && (!step.newShape || state.shapeSerial > serial);
        }, 5000)) << StreamCursor::current().position.x() << "," << StreamCursor::current().position.y();
        const StreamCursor::Shape shape = StreamCursor::shape();
        EXPECT_TRUE(StreamCursor::current().known);
        if (step.newShape)
            EXPECT_GT(shape.serial, serial);
        else
            EXPECT_EQ(shape.serial, serial);
        serial = shape.serial;
        EXPECT_EQ(StreamCursor::current().shapeSerial, shape.serial);
        ASSERT_EQ(shape.image.size(), step.expectedShape.size());
        for (int y = 0; y < shape.image.height(); ++y) {
            for (int x = 0; x < shape.image.width(); ++x) {
                const QColor got = shape.image.pixelColor(x, y);
                const QColor expected = step.expectedShape.pixelColor(x, y);
                ASSERT_TRUE(near(got, expected)) << x << "," << y << " got " << got.name(QColor::HexArgb).toStdString()
                                                 << " expected " << expected.name(QColor::HexArgb).toStdString();
            }
        }
        if (step.cursor.visible)
            EXPECT_EQ(shape.hotspot, step.cursor.hotspot);
    }
    stream.stop();
    EXPECT_EQ(StreamCursor::source(), StreamCursor::Source::WindowSystem);
    EXPECT_FALSE(StreamCursor::current().known);
}

// Without cursor metadata the cursor is in the picture, and the stream says so.
TEST_F(PipeWireCaptureStreamTest, AnEmbeddedCursorIsInThePicture)
{
    Capture capture(setupWith(Source::Options()));
    ASSERT_TRUE(capture.start()) << capture.why();
    EXPECT_EQ(StreamCursor::source(), StreamCursor::Source::InPicture);
    capture.stream.stop();
    EXPECT_EQ(StreamCursor::source(), StreamCursor::Source::WindowSystem);
}

// The node going away (the portal session closed) ends the stream with a reason; a node that
// is not there fails the start.
TEST_F(PipeWireCaptureStreamTest, TheNodeGoingAwayFailsTheStream)
{
    std::unique_ptr<Source> source = startedSource(Source::Options());
    Received received;
    int released = 0;
    PipeWireCaptureStream stream(portalFor(*source, QRect(0, 0, 320, 240)), 30, [&released] { ++released; });
    CaptureStreamError error;
    ASSERT_TRUE(stream.start(received.handlers(), &error)) << error.description.toStdString();
    ASSERT_TRUE(source->pushColor(Qt::red));
    ASSERT_TRUE(received.waitForColor(Qt::red));
    source->stop();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return received.failureCount() > 0; }, 5000));
    {
        std::lock_guard lock(received.mutex);
        EXPECT_EQ(received.failures.size(), 1);
        EXPECT_FALSE(received.failures.first().isEmpty());
    }
    EXPECT_EQ(released, 0);
    stream.stop();
    stream.stop();
    EXPECT_EQ(released, 1);

    PortalStream missing = portalFor(*source, QRect(0, 0, 320, 240));
    missing.nodeId = 987654; // never handed out here; ids of gone nodes are used again
    int releasedMissing = 0;
    PipeWireCaptureStream gone(missing, 30, [&releasedMissing] { ++releasedMissing; });
    EXPECT_FALSE(gone.start(received.handlers(), &error));
    EXPECT_EQ(error.kind, CaptureStreamError::DisplayUnavailable);
    gone.stop();
    EXPECT_EQ(releasedMissing, 1);
}

// What a producer claims about its memory is checked before anything is read: rows said to run
// past the buffer and a cursor bitmap larger than its metadata are left alone, and what follows
// is read as before.
TEST_F(PipeWireCaptureStreamTest, ClaimsBeyondTheMemoryAreNotRead)
{
    Source::Options options;
    options.cursorMetadata = true;
    Capture capture(setupWith(options, QRect(0, 0, 320, 240), true));
    ASSERT_TRUE(capture.start()) << capture.why();
    QImage first(8, 8, QImage::Format_ARGB32_Premultiplied);
    first.fill(Qt::red);
    capture.source->setCursor({true, QPoint(10, 10), QPoint(), first, true});
    ASSERT_TRUE(capture.source->pushColor(Qt::red));
    ASSERT_TRUE(capture.received.waitForColor(Qt::red));
    ASSERT_TRUE(TestEnvironment::waitFor([] { return StreamCursor::shape().serial > 0; }, 5000));
    const quint64 serial = StreamCursor::shape().serial;

    capture.source->setLie(Source::Lie::StrideBeyondMemory);
    ASSERT_TRUE(capture.source->pushColor(Qt::green));
    QImage second(8, 8, QImage::Format_ARGB32_Premultiplied);
    second.fill(Qt::blue);
    capture.source->setLie(Source::Lie::BitmapBeyondMetadata);
    capture.source->setCursor({true, QPoint(20, 30), QPoint(), second, true});
    ASSERT_TRUE(capture.source->pushColor(Qt::green, Source::Chunk::Empty));
    ASSERT_TRUE(TestEnvironment::waitFor([] { return StreamCursor::current().position == QPoint(20, 30); }, 5000));
    EXPECT_EQ(StreamCursor::shape().serial, serial);

    capture.source->setLie(Source::Lie::None);
    ASSERT_TRUE(capture.source->pushColor(Qt::white));
    ASSERT_TRUE(capture.received.waitForColor(Qt::white));
    EXPECT_FALSE(capture.received.showed(Qt::green));
    EXPECT_EQ(capture.received.failureCount(), 0);
    capture.stream.stop();
}

// A consumer that holds every picture it is given bounds the pictures the stream makes: once as
// many as the X11 stream keeps in flight are held, new ones are skipped until some are let go.
TEST_F(PipeWireCaptureStreamTest, HeldPicturesBoundTheMemory)
{
    Capture capture(setupWith(Source::Options()));
    ASSERT_TRUE(capture.start()) << capture.why();
    capture.received.keepAll = true;
    const auto colour = [](int i) { return QColor::fromHsv(i * 19 % 360, 255, 255); };
    const int limit = PipeWirePictureReader::kMaxPicturesInFlight;
    for (int i = 0; i < limit; ++i) {
        ASSERT_TRUE(capture.source->pushColor(colour(i)));
        ASSERT_TRUE(capture.received.waitForColor(colour(i))) << i;
    }
    ASSERT_TRUE(capture.source->pushColor(Qt::black));
    QTest::qWait(300);
    EXPECT_FALSE(capture.received.showed(Qt::black));
    {
        std::lock_guard lock(capture.received.mutex);
        EXPECT_EQ(capture.received.kept.size(), limit);
        capture.received.keepAll = false;
        capture.received.kept.clear();
    }
    ASSERT_TRUE(capture.source->pushColor(Qt::white));
    ASSERT_TRUE(capture.received.waitForColor(Qt::white));
    capture.stream.stop();
}

// A producer that offers only a layout nothing here can read (a tiled DMA-BUF, and no graphics
// device to import it) fails the start with a reason, once the driver's layouts were tried.
TEST_F(PipeWireCaptureStreamTest, ALayoutNothingReadsFailsTheStart)
{
    Source::Options options;
    options.memory = Source::Memory::TiledDmaBuf;
    std::unique_ptr<Source> source = startedSource(options);
    Received received;
    PipeWireCaptureStream stream(portalFor(*source, QRect(0, 0, 320, 240)), 30, nullptr);
    CaptureStreamError error;
    EXPECT_FALSE(stream.start(received.handlers(), &error));
    EXPECT_EQ(error.kind, CaptureStreamError::StartFailed);
    EXPECT_TRUE(error.description.contains(QString::number(source->nodeId()))) << error.description.toStdString();
    stream.stop();
    EXPECT_EQ(StreamCursor::source(), StreamCursor::Source::WindowSystem);
}

// Rounds of start and stop give back every buffer; released runs once a round, and never a
// handler after stop returned.
TEST_F(PipeWireCaptureStreamTest, StopUndoesStart)
{
    std::unique_ptr<Source> source = startedSource(Source::Options());
    const int buffersBefore = PixelBuffer::liveCount();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Received received;
        int released = 0;
        {
            PipeWireCaptureStream stream(portalFor(*source, QRect(0, 0, 320, 240)), 60, [&released] { ++released; });
            CaptureStreamError error;
            ASSERT_TRUE(stream.start(received.handlers(), &error)) << error.description.toStdString();
            const QColor colour = round % 2 ? Qt::magenta : Qt::darkGreen;
            ASSERT_TRUE(source->pushColor(colour));
            ASSERT_TRUE(received.waitForColor(colour));
            stream.stop();
            EXPECT_EQ(released, 1);
            int framesAtStop = 0;
            {
                std::lock_guard lock(received.mutex);
                framesAtStop = received.frames;
            }
            QTest::qWait(100);
            std::lock_guard lock(received.mutex);
            EXPECT_EQ(received.frames, framesAtStop);
        }
        EXPECT_EQ(released, 1);
        received.last.reset();
        EXPECT_EQ(PixelBuffer::liveCount(), buffersBefore);
    }
}
