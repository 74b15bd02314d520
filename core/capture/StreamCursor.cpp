/*
 * Keeps one process-wide record of the pointer's source, state and shape behind a single mutex.
 * Readers get copies, so none holds a reference into data that another thread may replace. The
 * three are read by separate calls, and a write can fall between them.
 */
#include "capture/StreamCursor.h"

#include <mutex>

namespace {
struct Shared
{
    std::mutex mutex;
    StreamCursor::Source source = StreamCursor::Source::WindowSystem;
    StreamCursor::State state;
    StreamCursor::Shape shape;
    quint64 lastSerial = 0;
};

Shared& shared()
{
    static Shared instance;
    return instance;
}
}

StreamCursor::Source StreamCursor::source()
{
    std::lock_guard lock(shared().mutex);
    return shared().source;
}

void StreamCursor::setSource(Source source)
{
    std::lock_guard lock(shared().mutex);
    shared().source = source;
}

StreamCursor::State StreamCursor::current()
{
    std::lock_guard lock(shared().mutex);
    return shared().state;
}

void StreamCursor::report(const State& state)
{
    std::lock_guard lock(shared().mutex);
    shared().state = state;
}

StreamCursor::Shape StreamCursor::shape()
{
    std::lock_guard lock(shared().mutex);
    return shared().shape;
}

quint64 StreamCursor::reportShape(const QImage& image, const QPoint& hotspot)
{
    std::lock_guard lock(shared().mutex);
    Shared& s = shared();
    s.shape = Shape{++s.lastSerial, image, hotspot};
    return s.shape.serial;
}

void StreamCursor::reset()
{
    std::lock_guard lock(shared().mutex);
    Shared& s = shared();
    s.source = Source::WindowSystem;
    s.state = State();
    // lastSerial is kept, so serials do not repeat across streams: if the last was 7, the next is
    // 8.
    s.shape = Shape();
}
