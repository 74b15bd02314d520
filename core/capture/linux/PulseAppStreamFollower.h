#pragma once

#include "capture/AudioClockMixer.h"
#include "capture/linux/PulseServerSnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <pulse/sample.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class PipeWireGraphCycles;
class PulseConnection;
class PulseRecordStream;
struct pa_context;
struct pa_operation;
struct pa_sink_info;
struct pa_sink_input_info;
struct pa_client_info;
struct pa_time_event;
struct pa_mainloop_api;

// Records the sound of one process: a monitor stream per playback stream (sink-input) of the
// process, new ones added as the process opens them or as its streams move, all mixed into
// 32-bit float stereo blocks, each stream's sound placed by when it plays (on PipeWire's
// server a graph cycle after its monitor has it). Silence fills the time the process plays
// nothing, so the blocks keep pace with the wall clock. Handlers run on the event thread.
class PulseAppStreamFollower
{
public:
    // endUsec: when the block's last sample plays, microseconds since the epoch; the blocks
    // follow on from each other without gaps.
    using BlockHandler = std::function<void(const QByteArray& interleavedFloat, const pa_sample_spec& sampleSpec,
                                            qint64 endUsec)>;

    PulseAppStreamFollower(PulseConnection& connection, uint processId, BlockHandler handler);
    ~PulseAppStreamFollower();

    PulseAppStreamFollower(const PulseAppStreamFollower&) = delete;
    PulseAppStreamFollower& operator=(const PulseAppStreamFollower&) = delete;

    // Asks the server for stream and client events. Without the lock; call it before reading
    // the snapshot that start() is given, so no stream opened in between is missed.
    bool subscribe(int timeoutMs, QString* error);
    // Records the process's streams in the snapshot and starts the clock. Without the lock.
    // Fails only when the process had streams and none of them could be recorded.
    bool start(const PulseServerSnapshot& snapshot, int timeoutMs, QString* error);
    // Hands on what is mixed so far, as at the end. With the lock held.
    void flush();
    // Stops everything; no handler runs after it. With the lock held. Idempotent.
    void detach();

    int followedStreamCount() const;

private:
    static void subscribeCallback(pa_context* context, int type, std::uint32_t index, void* userdata);
    static void sinkInputInfoCallback(pa_context* context, const pa_sink_input_info* info, int eol,
                                      void* userdata);
    static void sinkInfoCallback(pa_context* context, const pa_sink_info* info, int eol, void* userdata);
    static void clientInfoCallback(pa_context* context, const pa_client_info* info, int eol,
                                   void* userdata);
    static void tickCallback(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                             void* userdata);

    void lookUpSinkInput(std::uint32_t index);
    void consider(const PulseServerSnapshot::SinkInput& input);
    void follow(std::uint32_t sinkInputIndex, const PulseServerSnapshot::Sink& sink);
    // How much later than its monitor hears it a stream's sound plays.
    qint64 playsLaterUsec(std::uint32_t sinkInputIndex, std::uint32_t sinkIndex) const;
    void track(pa_operation* operation);
    void reap();
    void tick();
    void emitBlock(const AudioClockMixer::Block& block);

    PulseConnection& m_connection;
    const uint m_processId;
    const pa_sample_spec m_sampleSpec;
    BlockHandler m_handler;
    AudioClockMixer m_mixer;
    std::map<std::uint32_t, std::unique_ptr<PulseRecordStream>> m_streams;
    QHash<std::uint32_t, PulseServerSnapshot::Client> m_clients;
    // Sink-inputs of the process waiting for their sink's monitor name, by sink.
    QHash<std::uint32_t, QList<std::uint32_t>> m_waitingForSink;
    QList<pa_operation*> m_operations;
    pa_time_event* m_timer = nullptr;
    bool m_subscribed = false;
    bool m_onPipeWire = false;
    std::unique_ptr<PipeWireGraphCycles> m_cycles;
};
