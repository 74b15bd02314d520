#include "editing/linux/PulseStreamLatency.h"

#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace {
// The server's timing is asked for anew this often (and at once after a stall); between two
// reports the sink's progress is taken from the report's age, as PulseAudio interpolates it.
constexpr std::chrono::milliseconds kAskEvery{50};
}

double PulseStreamLatency::pendingMs(ma_device& device)
{
    auto* stream = static_cast<pa_stream*>(device.pulse.pStreamPlayback);
    if (!stream)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastAsked >= kAskEvery) {
        // The reply is read on this same main loop, after the callback.
        if (pa_operation* operation = pa_stream_update_timing_info(stream, nullptr, nullptr))
            pa_operation_unref(operation);
        m_lastAsked = now;
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (!timing || timing->write_index_corrupt || timing->read_index_corrupt)
        return m_lastMs;
    const pa_sample_spec* spec = pa_stream_get_sample_spec(stream);
    const auto usec = [spec](std::int64_t index) {
        return index > 0 ? double(pa_bytes_to_usec(std::uint64_t(index), spec)) : 0.0;
    };
    // The stream's write index is where this callback's first frame goes (miniaudio writes
    // relative to it, which keeps it current). The sink plays what the server read at the
    // report, less what the sink holds, and has gone on since while the stream plays.
    double playingUsec = usec(timing->read_index) - double(timing->sink_usec);
    if (timing->playing)
        playingUsec += double(timing->transport_usec) + double(pa_timeval_age(&timing->timestamp));
    m_lastMs = std::max(0.0, (usec(timing->write_index) - playingUsec) / 1000.0);
    return m_lastMs;
}
