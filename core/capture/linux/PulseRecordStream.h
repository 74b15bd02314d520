#pragma once

#include "capture/AsyncResult.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <pulse/sample.h>

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class PulseConnection;
struct pa_operation;
struct pa_stream;
struct pa_timing_info;

// One record stream on a connection: from a source, or from a sink's monitor limited to one
// sink-input (the sound of one application's stream). Unless said otherwise, call its members
// with the connection locked or from the event thread; its handlers run on the event thread.
class PulseRecordStream
{
public:
    // data is null for a gap the server reports; bytes of silence stand in for it.
    // endUsec: when the block's last sample was recorded (microseconds since the epoch), from
    // the latency the server reports, or, from a monitor, when the sink plays it; the time of
    // the block's arrival when the server reports none.
    using DataHandler = std::function<void(const void* data, std::size_t bytes, const pa_sample_spec& sampleSpec,
                                           qint64 endUsec)>;
    // failed: the stream broke (with the server's reason); otherwise the server ended it.
    using EndHandler = std::function<void(bool failed, const QString& error)>;

    static constexpr std::uint32_t kWholeSource = 0xffffffffu;

    PulseRecordStream(PulseConnection& connection, const QString& name, const pa_sample_spec& sampleSpec);
    ~PulseRecordStream();

    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    void setDataHandler(DataHandler handler) { m_dataHandler = std::move(handler); }
    // PipeWire's server reports where its clock stood at the start of the graph's last cycle as
    // if it stood there when it answered: each report places the stream up to a cycle late,
    // none early. With this set, blocks keep the earliest placement reported so far, which
    // creeps later slowly, as a slow clock needs.
    void setKeepEarliestPlacement(bool keep) { m_keepEarliest = keep; }
    void setEndHandler(EndHandler handler) { m_endHandler = std::move(handler); }

    // Starts recording sourceName; with a sink-input index, only what that sink-input plays
    // (sourceName is then the monitor of its sink). The stream never moves to another source.
    bool connectSource(const QString& sourceName, std::uint32_t sinkInputIndex, QString* error);
    // Waits, without the lock, until the stream records. On failure, false with the server's
    // reason or "timeout".
    bool waitReady(int timeoutMs, QString* error) const;
    // The outcome waitReady() waits for, to wait on after this object may have gone.
    AsyncResult<QString> readiness() const { return m_ready; }
    bool hasEnded() const { return m_ended; }
    std::uint32_t sinkInputIndex() const { return m_sinkInputIndex; }
    // Disconnects; no handler runs after it. Idempotent.
    void detach();

private:
    // A block that came before the server reported on the running stream.
    struct HeldBlock
    {
        QByteArray bytes; // empty for a gap
        std::size_t size = 0;
        std::int64_t endRead = 0; // m_readBytes after it
        qint64 arrivedUsec = 0;
    };

    static void stateCallback(pa_stream* stream, void* userdata);
    static void readCallback(pa_stream* stream, std::size_t bytes, void* userdata);
    static void timingCallback(pa_stream* stream, int success, void* userdata);
    // The server's last timing report if it was made since the stream began recording.
    const pa_timing_info* recordingTiming(pa_stream* stream) const;
    // When the sample before read position endRead was recorded or plays.
    qint64 endUsecOf(pa_stream* stream, std::int64_t endRead);
    void deliver(const void* data, std::size_t bytes, pa_stream* stream, qint64 endUsec);
    void deliverHeld(pa_stream* stream);

    PulseConnection& m_connection;
    pa_stream* m_stream = nullptr;
    pa_sample_spec m_sampleSpec;
    std::uint32_t m_sinkInputIndex = kWholeSource;
    bool m_ended = false;
    // Since the first block came; timing reported before then is not used.
    bool m_recording = false;
    timeval m_recordingSince{};
    std::int64_t m_readBytes = 0; // taken from the stream so far, the current block included
    std::int64_t m_droppedBytes = 0; // of them, dropped
    pa_operation* m_timingOperation = nullptr;
    bool m_keepEarliest = false;
    // When read position 0 was recorded or plays, by the earliest report, and when it was set.
    std::optional<qint64> m_earliestOriginUsec;
    qint64 m_earliestSetUsec = 0;
    std::vector<HeldBlock> m_held;
    // Empty when ready, else the reason it failed.
    AsyncResult<QString> m_ready;
    DataHandler m_dataHandler;
    EndHandler m_endHandler;
};
