/*
 * Checks reference-counted pixel buffers from their plane layout to the frames that carry them
 * between threads. A buffer is created directly, taken from a pool or laid over foreign memory,
 * and is held through PixelBufferRef until the last reference lets it go. Where a pool is
 * involved, the test records PixelBuffer::liveCount() first and expects the same number at the
 * end, so a leak shows as a difference. The foreign memory test watches the memory's owner
 * instead.
 */
#include "capture/PixelBufferPool.h"
#include "capture/PixelFrameData.h"
#include "capture/SerialQueue.h"
#include "TestEnvironment.h"

#include <QObject>
#include <QThread>

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

TEST(PixelBuffer, PlaneLayoutPerFormat)
{
    // The arrays have room for the three planes of I420. Formats with fewer planes leave the rest
    // zero, and the loop stops at planes before reading them.
    struct Case {
        PixelBuffer::Format format;
        int planes;
        int widths[3];
        int heights[3];
        int bytesPerPixel[3];
    };
    // Both dimensions are odd so that the halved chroma planes must round up: 101 gives 51 and 51
    // gives 26. Rounding down would lose the last column and row. NV12 keeps two chroma bytes per
    // position, so its second plane needs at least 51 * 2 = 102 bytes a row.
    const Case cases[] = {
        {PixelBuffer::Format::BGRA8, 1, {101}, {51}, {4}},
        {PixelBuffer::Format::NV12VideoRange, 2, {101, 51}, {51, 26}, {1, 2}},
        {PixelBuffer::Format::NV12FullRange, 2, {101, 51}, {51, 26}, {1, 2}},
        {PixelBuffer::Format::I420, 3, {101, 51, 51}, {51, 26, 26}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        // adopt takes over the reference that create hands out and adds none, so the buffer goes
        // when this one variable does.
        PixelBufferRef buffer = PixelBufferRef::adopt(PixelBuffer::create(c.format, 101, 51));
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer->planeCount(), c.planes);
        std::size_t total = 0;
        for (int p = 0; p < c.planes; ++p) {
            EXPECT_EQ(buffer->planeWidth(p), c.widths[p]);
            EXPECT_EQ(buffer->planeHeight(p), c.heights[p]);
            EXPECT_EQ(buffer->planeBytesPerPixel(p), c.bytesPerPixel[p]);
            // Only a lower bound, since padding up to the row alignment is allowed: a BGRA8 row
            // needs 101 * 4 = 404 bytes and may take more.
            EXPECT_GE(buffer->planeStride(p), c.widths[p] * c.bytesPerPixel[p]);
            EXPECT_EQ(buffer->planeStride(p) % PixelBuffer::kRowAlignment, 0);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->planeData(p)) % PixelBuffer::kRowAlignment, 0u);
            total += std::size_t(buffer->planeStride(p)) * buffer->planeHeight(p);
            // Every row of every plane is writable to its stride.
            std::memset(buffer->planeData(p), 0xab, std::size_t(buffer->planeStride(p)) * buffer->planeHeight(p));
        }
        // The planes with their padding account for the whole allocation.
        EXPECT_EQ(buffer->allocatedSize(), total);
        // Asking for the plane just past the last gives null, not an address behind the buffer.
        EXPECT_EQ(buffer->planeData(c.planes), nullptr);
    }
    EXPECT_EQ(PixelBuffer::create(PixelBuffer::Format::BGRA8, 0, 10), nullptr);
    EXPECT_EQ(PixelBuffer::create(PixelBuffer::Format::BGRA8, 10, -1), nullptr);
}

TEST(PixelBufferPool, ReusesBuffersOfTheSameSizeOnly)
{
    // The count covers the whole process, so the test compares with a starting value instead of
    // zero.
    const int liveBefore = PixelBuffer::liveCount();
    {
        PixelBufferPool pool(2);
        // A plain pointer, kept only to compare identity. A PixelBufferRef here would keep the
        // buffer from going back to the pool.
        PixelBuffer* first = nullptr;
        {
            PixelBufferRef a = pool.acquire(PixelBuffer::Format::BGRA8, 64, 32);
            first = a.get();
        }
        EXPECT_EQ(pool.idleCount(), 1);
        PixelBufferRef again = pool.acquire(PixelBuffer::Format::BGRA8, 64, 32);
        EXPECT_EQ(again.get(), first);
        // The reused buffer starts over with a single reference, just like a new one.
        EXPECT_EQ(again->referenceCount(), 1);
        PixelBufferRef other = pool.acquire(PixelBuffer::Format::BGRA8, 32, 64);
        EXPECT_NE(other.get(), first);
        PixelBufferRef nv12 = pool.acquire(PixelBuffer::Format::NV12VideoRange, 64, 32);
        EXPECT_NE(nv12.get(), first);
        // Three different buffers go back to a pool that may keep two, so the third is freed at
        // once. That leaves two idle and the live count two above the start.
        again.reset();
        other.reset();
        nv12.reset();
        EXPECT_EQ(pool.idleCount(), 2); // capped
        EXPECT_EQ(PixelBuffer::liveCount(), liveBefore + 2);
        pool.flush();
        EXPECT_EQ(pool.idleCount(), 0);
        EXPECT_EQ(PixelBuffer::liveCount(), liveBefore);
    }
    // A buffer still held when its pool goes away is freed by its last release.
    PixelBufferRef survivor;
    {
        PixelBufferPool pool;
        survivor = pool.acquire(PixelBuffer::Format::I420, 16, 16);
    }
    EXPECT_EQ(PixelBuffer::liveCount(), liveBefore + 1);
    survivor.reset();
    EXPECT_EQ(PixelBuffer::liveCount(), liveBefore);
}

TEST(PixelBuffer, ReferencesFromManyThreads)
{
    const int liveBefore = PixelBuffer::liveCount();
    PixelBufferPool pool;
    PixelBufferRef buffer = pool.acquire(PixelBuffer::Format::BGRA8, 16, 16);
    std::vector<std::thread> threads;
    // Each round adds one reference, moves it without touching the count, and drops it. That makes
    // 160000 pairs on one shared counter, and a single lost update would leave the final count
    // different from 1.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                PixelBufferRef copy(buffer.get());
                PixelBufferRef moved(std::move(copy));
            }
        });
    }
    // The threads use buffer by reference, so they must end before it is read or reset.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(buffer->referenceCount(), 1);
    buffer.reset();
    pool.flush();
    EXPECT_EQ(PixelBuffer::liveCount(), liveBefore);
}

namespace {

// Emits frames from its own queue, as a capture back-end does.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    FrameSource()
        : m_queue(QStringLiteral("test.frame.source"))
    {
    }
    // Called once connected: a frame emitted before would reach nobody.
    void start(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // The task uses this on the queue's thread, so the source has to outlive every task it
            // has queued.
            m_queue.async([this, i] {
                PixelBufferRef buffer = m_pool.acquire(PixelBuffer::Format::BGRA8, 320, 180);
                auto* frame = new PixelFrameData(buffer.get());
                frame->setSize(buffer->size());
                frame->setTimestampMs(i);
                // The receiver becomes the owner of the frame. The local buffer reference ends
                // with the task, and the frame keeps the pixels by its own.
                emit frameCaptured(frame);
            });
        }
    }
    void stop() { m_queue.shutdown(); }

signals:
    void frameCaptured(FrameData* frame);

private:
    // Declared before the queue and therefore destroyed after it: tasks that the queue still runs
    // while shutting down find the pool alive.
    PixelBufferPool m_pool{4};
    SerialQueue m_queue;
};

// The one consumer: keeps the pixels of some frames by its own reference, deletes every frame.
class FrameSink : public QObject
{
    Q_OBJECT
public:
    void consume(FrameData* frame)
    {
        // A parent would also delete the frame, which consume deletes itself.
        EXPECT_EQ(frame->parent(), nullptr);
        // Timestamps 0, 10 and so on up to 90 match, so ten of the hundred frames leave their
        // pixels behind. The reference must be taken before the frame is deleted.
        if (frame->timestampMs() % 10 == 0)
            kept.emplace_back(static_cast<PixelBuffer*>(frame->getPlatformTextureHandle()));
        received.push_back(frame->timestampMs());
        delete frame;
    }
    std::vector<qint64> received;
    std::vector<PixelBufferRef> kept;
};

} // namespace

TEST(PixelFrameData, FramesCrossThreadsAndDieWithTheirConsumer)
{
    const int liveBefore = PixelBuffer::liveCount();
    FrameSink sink;
    {
        FrameSource source;
        // The signal comes from the queue's thread, and the queued connection moves consume to the
        // sink's own. The vectors therefore need no lock.
        QObject::connect(&source, &FrameSource::frameCaptured, &sink, &FrameSink::consume, Qt::QueuedConnection);
        source.start(100);
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return sink.received.size() == 100; }, 10000));
        source.stop();
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(sink.received[std::size_t(i)], i) << "frames arrive in order";
    EXPECT_EQ(sink.kept.size(), 10u);
    // The frame's reference went with the frame and the pool is gone too, so the sink is the only
    // holder left.
    for (const PixelBufferRef& buffer : sink.kept)
        EXPECT_EQ(buffer->referenceCount(), 1);
    sink.kept.clear();
    EXPECT_EQ(PixelBuffer::liveCount(), liveBefore);
}

#include "tst_PixelBuffer.moc"

TEST(PixelBuffer, OverForeignMemoryKeepsItsOwnerUntilTheLastRelease)
{
    const std::size_t size = PixelBuffer::requiredSize(PixelBuffer::Format::BGRA8, 101, 51);
    ASSERT_GT(size, 0u);
    auto memory = std::shared_ptr<std::uint8_t>(static_cast<std::uint8_t*>(std::aligned_alloc(64, size)), std::free);
    std::weak_ptr<std::uint8_t> watch = memory;
    // One byte short of requiredSize is already refused.
    EXPECT_EQ(PixelBuffer::createOver(PixelBuffer::Format::BGRA8, 101, 51, memory.get(), size - 1, memory), nullptr)
        << "too little memory";
    EXPECT_EQ(PixelBuffer::createOver(PixelBuffer::Format::BGRA8, 101, 51, memory.get() + 1, size, memory), nullptr)
        << "rows must be aligned";
    PixelBufferRef buffer = PixelBufferRef::adopt(
        PixelBuffer::createOver(PixelBuffer::Format::BGRA8, 101, 51, memory.get(), size, memory));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->planeData(0), memory.get());
    EXPECT_EQ(buffer->planeStride(0) % PixelBuffer::kRowAlignment, 0);
    // From here only the buffer keeps the memory's owner alive. The two refused calls above must
    // not have kept a share, or the last check would fail.
    memory.reset();
    PixelBufferRef second(buffer.get());
    buffer.reset();
    EXPECT_FALSE(watch.expired());
    second.reset();
    EXPECT_TRUE(watch.expired()) << "the owner goes with the last reference, the memory with the owner";
}
