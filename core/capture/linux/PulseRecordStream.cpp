#include "capture/linux/PulseRecordStream.h"

#include "capture/WallClock.h"
#include "capture/linux/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <cmath>

namespace {
// Small fragments keep the delay short and the blocks about 10 ms long.
constexpr pa_usec_t kFragmentUsec = 10000;
// Blocks wait this long at most for the server's first report on the running stream.
constexpr qint64 kHoldUsec = 300000;
// The earliest placement creeps later by this share of the time passed (100 ppm: sound cards'
// clocks stray less).
constexpr qint64 kCreepDivisor = 10000;
}

PulseRecordStream::PulseRecordStream(PulseConnection& connection, const QString& name,
                                     const pa_sample_spec& sampleSpec)
    : m_connection(connection)
    , m_sampleSpec(sampleSpec)
{
    if (connection.context())
        m_stream = pa_stream_new(connection.context(), name.toUtf8().constData(), &m_sampleSpec, nullptr);
}

PulseRecordStream::~PulseRecordStream()
{
    detach();
}

bool PulseRecordStream::connectSource(const QString& sourceName, std::uint32_t sinkInputIndex,
                                      QString* error)
{
    if (!m_stream) {
        if (error)
            *error = m_connection.lastError();
        return false;
    }
    m_sinkInputIndex = sinkInputIndex;
    pa_stream_set_state_callback(m_stream, &PulseRecordStream::stateCallback, this);
    pa_stream_set_read_callback(m_stream, &PulseRecordStream::readCallback, this);
    if (sinkInputIndex != kWholeSource && pa_stream_set_monitor_stream(m_stream, sinkInputIndex) < 0) {
        if (error)
            *error = m_connection.lastError();
        return false;
    }
    pa_buffer_attr attributes;
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(-1);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(pa_usec_to_bytes(kFragmentUsec, &m_sampleSpec));
    // A stream that lost its device ends instead of quietly recording another one.
    // Timing updates let each block be stamped with when it was recorded, not when it came.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_AUTO_TIMING_UPDATE);
    const QByteArray device = sourceName.toUtf8();
    if (pa_stream_connect_record(m_stream, device.isEmpty() ? nullptr : device.constData(),
                                 &attributes, flags) < 0) {
        if (error)
            *error = m_connection.lastError();
        return false;
    }
    return true;
}

bool PulseRecordStream::waitReady(int timeoutMs, QString* error) const
{
    const std::optional<QString> result = m_ready.waitFor(timeoutMs);
    if (result && result->isEmpty())
        return true;
    if (error)
        *error = result ? *result : QStringLiteral("timeout");
    return false;
}

void PulseRecordStream::detach()
{
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    if (m_timingOperation) {
        pa_operation_cancel(m_timingOperation);
        pa_operation_unref(m_timingOperation);
        m_timingOperation = nullptr;
    }
    m_held.clear();
    const pa_stream_state_t state = pa_stream_get_state(m_stream);
    if (state == PA_STREAM_CREATING || state == PA_STREAM_READY)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_dataHandler = nullptr;
    m_endHandler = nullptr;
}

void PulseRecordStream::stateCallback(pa_stream* stream, void* userdata)
{
    auto* self = static_cast<PulseRecordStream*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        self->m_ready.set(QString());
        return;
    }
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    const bool failed = state == PA_STREAM_FAILED;
    const QString reason = failed ? self->m_connection.lastError() : QStringLiteral("terminated");
    const bool wasReady = self->m_ready.isSet();
    self->m_ready.set(reason);
    self->m_ended = true;
    // The handler may drop this object; touch nothing after it.
    if (wasReady && self->m_endHandler) {
        const EndHandler handler = self->m_endHandler;
        handler(failed, reason);
    }
}

void PulseRecordStream::readCallback(pa_stream* stream, std::size_t, void* userdata)
{
    auto* self = static_cast<PulseRecordStream*>(userdata);
    // The timing the server sent when the stream was set up predates the recording; ask for
    // one now rather than at the next automatic update, a second or more away.
    if (!self->m_recording) {
        self->m_recording = true;
        pa_gettimeofday(&self->m_recordingSince);
        self->m_timingOperation = pa_stream_update_timing_info(stream, &PulseRecordStream::timingCallback, self);
    }
    for (;;) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        self->m_readBytes += std::int64_t(bytes);
        const qint64 now = WallClock::nowUsec();
        const bool reported = self->recordingTiming(stream) != nullptr;
        // Until then a block waits for the report, which tells when it was made, rather than
        // going out stamped by its arrival.
        if (!reported && (self->m_held.empty() || now - self->m_held.front().arrivedUsec < kHoldUsec)) {
            HeldBlock held;
            held.size = bytes;
            held.endRead = self->m_readBytes;
            held.arrivedUsec = now;
            if (data)
                held.bytes = QByteArray(static_cast<const char*>(data), qsizetype(bytes));
            self->m_held.push_back(std::move(held));
        } else {
            self->deliverHeld(stream);
            self->deliver(data, bytes, stream, reported ? self->endUsecOf(stream, self->m_readBytes) : now);
        }
        pa_stream_drop(stream);
        self->m_droppedBytes = self->m_readBytes;
    }
}

void PulseRecordStream::timingCallback(pa_stream* stream, int, void* userdata)
{
    auto* self = static_cast<PulseRecordStream*>(userdata);
    if (self->m_timingOperation) {
        pa_operation_unref(self->m_timingOperation);
        self->m_timingOperation = nullptr;
    }
    if (self->recordingTiming(stream))
        self->deliverHeld(stream);
}

void PulseRecordStream::deliver(const void* data, std::size_t bytes, pa_stream* stream, qint64 endUsec)
{
    if (m_dataHandler)
        m_dataHandler(data, bytes, *pa_stream_get_sample_spec(stream), endUsec);
}

void PulseRecordStream::deliverHeld(pa_stream* stream)
{
    if (m_held.empty())
        return;
    const bool reported = recordingTiming(stream) != nullptr;
    std::vector<HeldBlock> held;
    held.swap(m_held);
    for (const HeldBlock& block : held)
        deliver(block.bytes.isEmpty() ? nullptr : block.bytes.constData(), block.size, stream,
                reported ? endUsecOf(stream, block.endRead) : block.arrivedUsec);
}

const pa_timing_info* PulseRecordStream::recordingTiming(pa_stream* stream) const
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (!timing || timing->write_index_corrupt || timing->read_index_corrupt
        || pa_timeval_cmp(&timing->timestamp, &m_recordingSince) < 0)
        return nullptr;
    return timing;
}

qint64 PulseRecordStream::endUsecOf(pa_stream* stream, std::int64_t endRead)
{
    const qint64 now = WallClock::nowUsec();
    // The report made while the stream was set up carries the sink's latency from before our
    // stream changed it (hundreds of milliseconds on an idle null sink), and
    // pa_stream_get_latency() would hold such a figure for as long again, as its
    // interpolated clock never runs back; so the latency is taken from the report itself.
    const pa_timing_info* timing = recordingTiming(stream);
    if (!timing)
        return now;
    const double bytesPerSecond = double(pa_bytes_per_second(pa_stream_get_sample_spec(stream)));
    const auto usec = [bytesPerSecond](std::int64_t index) { return double(index) * 1e6 / bytesPerSecond; };
    // From the server's write index at the report, the recording has gone on for the report's
    // age. A monitor hands on what its sink mixed, which the sink plays its latency later
    // (reported for monitors only): the sound is placed when it is heard, as a frame is when
    // the screen shows it, and sound a sink renders far ahead still lands where it plays.
    const double streamUsec = usec(timing->write_index) + double(pa_timeval_age(&timing->timestamp))
        + double(timing->transport_usec) + double(timing->source_usec) - double(timing->sink_usec);
    // The read index counts what was dropped; the blocks after it are not dropped yet.
    const std::int64_t endIndex = timing->read_index + (endRead - m_droppedBytes);
    const qint64 endUsec = now - std::llround(streamUsec - usec(endIndex));
    if (!m_keepEarliest)
        return endUsec;
    const qint64 origin = endUsec - std::llround(usec(endRead));
    if (m_earliestOriginUsec)
        *m_earliestOriginUsec += (now - m_earliestSetUsec) / kCreepDivisor;
    m_earliestSetUsec = now;
    if (!m_earliestOriginUsec || origin < *m_earliestOriginUsec)
        m_earliestOriginUsec = origin;
    return *m_earliestOriginUsec + std::llround(usec(endRead));
}
