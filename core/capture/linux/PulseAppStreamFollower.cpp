/*
 * Mixes the sound of one process from a record stream per sink-input. Streams come from the
 * snapshot given to start() or from server events, which go through a chain of asynchronous
 * queries: the sink-input, to check its process, then its sink, for the monitor's name, and then
 * follow(). Recorded data is placed in the mixer by the time it plays, and finished blocks leave
 * through emitBlock(), driven by arriving data and by a timer. The stream map, the mixer and the
 * pending operations are shared with the event thread, so they are touched with the connection's
 * lock held or on that thread.
 */
#include "capture/linux/PulseAppStreamFollower.h"

#include "capture/WallClock.h"
#include "capture/linux/PipeWireGraphCycles.h"
#include "capture/linux/PulseConnection.h"
#include "capture/linux/PulseRecordStream.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>

#include <QDebug>

#include <utility>

namespace {
// At 48000 Hz a tick of 20 ms stands for 960 frames.
constexpr pa_usec_t kTickUsec = 20000;
// The mix waits this long for a stream that has not delivered (one that stalls, or is
// paused), then goes on with silence for it.
constexpr int kDeadlineMs = 250;

pa_sample_spec mixSampleSpec()
{
    pa_sample_spec sampleSpec;
    sampleSpec.format = PA_SAMPLE_FLOAT32LE;
    sampleSpec.rate = 48000;
    sampleSpec.channels = 2;
    return sampleSpec;
}

} // namespace

// The mixer is built from m_sampleSpec, which must therefore stay declared before it in the class.
PulseAppStreamFollower::PulseAppStreamFollower(PulseConnection& connection, uint processId,
                                               BlockHandler handler)
    : m_connection(connection)
    , m_processId(processId)
    , m_sampleSpec(mixSampleSpec())
    , m_handler(std::move(handler))
    , m_mixer(int(m_sampleSpec.rate), m_sampleSpec.channels, kDeadlineMs)
{
}

// The connection must outlive the follower, as its lock is taken here. After an earlier detach()
// there is nothing left to undo.
PulseAppStreamFollower::~PulseAppStreamFollower()
{
    PulseConnection::Locker lock(m_connection);
    detach();
}

bool PulseAppStreamFollower::subscribe(int timeoutMs, QString* error)
{
    {
        PulseConnection::Locker lock(m_connection);
        // Installed before the subscription is requested, so that the first event already finds
        // its callback.
        pa_context_set_subscribe_callback(
            m_connection.context(),
            [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
                subscribeCallback(context, int(type), index, userdata);
            },
            this);
        // Set before the server has agreed: even if the request fails, detach() must remove the
        // callback, which holds a pointer to this object.
        m_subscribed = true;
    }
    return m_connection.await(
        [this](PulseConnection::SuccessCallback callback, void* userdata) {
            return pa_context_subscribe(m_connection.context(),
                                        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT
                                                               | PA_SUBSCRIPTION_MASK_CLIENT),
                                        callback, userdata);
        },
        timeoutMs, error);
}

bool PulseAppStreamFollower::start(const PulseServerSnapshot& snapshot, int timeoutMs,
                                   QString* error)
{
    // Known before the first block, so that no block is placed a cycle early.
    m_onPipeWire = snapshot.isPipeWire();
    if (m_onPipeWire) {
        m_cycles = std::make_unique<PipeWireGraphCycles>();
        // Not fatal: without the cycles playsLaterUsec() answers 0 and recording goes on.
        if (!m_cycles->start(timeoutMs)) {
            qWarning() << "[PulseAudioCapture] 无法读取 PipeWire 的图周期，应用声音会提前一个周期";
            m_cycles.reset();
        }
    }
    // Collected with the lock held but waited for without it, because the streams become ready on
    // the event thread, which needs the lock to get on.
    QList<AsyncResult<QString>> readiness;
    {
        PulseConnection::Locker lock(m_connection);
        for (const PulseServerSnapshot::Client& client : snapshot.clients)
            m_clients.insert(client.index, client);
        for (const PulseServerSnapshot::SinkInput& input : snapshot.sinkInputsOfProcess(m_processId)) {
            const PulseServerSnapshot::Sink* sink = snapshot.sinkAt(input.sink);
            if (sink)
                follow(input.index, *sink);
        }
        for (const auto& [index, stream] : m_streams)
            readiness.append(stream->readiness());
    }
    QString firstError;
    int ready = 0;
    for (const AsyncResult<QString>& result : readiness) {
        // Each stream gets the full timeout in turn, so with 5000 ms three silent streams can take
        // 15 seconds. No value means a timeout, an empty string means ready, and other text is the
        // error.
        const std::optional<QString> outcome = result.waitFor(timeoutMs);
        if (outcome && outcome->isEmpty())
            ++ready;
        else if (firstError.isEmpty())
            firstError = outcome ? *outcome : QStringLiteral("timeout");
    }
    // One ready stream is enough, and having none to wait for is no failure: the process may start
    // to play later.
    if (!readiness.isEmpty() && ready == 0) {
        if (error)
            *error = firstError;
        return false;
    }
    PulseConnection::Locker lock(m_connection);
    m_timer = pa_context_rttime_new(m_connection.context(), pa_rtclock_now() + kTickUsec,
                                    &PulseAppStreamFollower::tickCallback, this);
    if (!m_timer) {
        if (error)
            *error = m_connection.lastError();
        return false;
    }
    return true;
}

void PulseAppStreamFollower::flush()
{
    // take() may hold sound back for a stream that is late; takeAll() then hands on what remains.
    emitBlock(m_mixer.take(AudioClockMixer::frameAt(WallClock::nowUsec(), int(m_sampleSpec.rate))));
    emitBlock(m_mixer.takeAll());
}

// The event callback goes first, so that no new lookups begin while the rest is taken down. Each
// member is cleared once released, which makes a second call harmless. The context and the API may
// already be gone when the connection was lost, hence the checks.
void PulseAppStreamFollower::detach()
{
    pa_context* context = m_connection.context();
    if (m_subscribed && context) {
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        m_subscribed = false;
    }
    if (m_timer && m_connection.api())
        m_connection.api()->time_free(m_timer);
    m_timer = nullptr;
    if (m_cycles)
        m_cycles->stop();
    for (pa_operation* operation : std::as_const(m_operations)) {
        // A cancelled operation no longer calls back, so no answer can arrive with a pointer to a
        // deleted follower; the unref gives up the reference kept by track().
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    m_operations.clear();
    for (auto& [index, stream] : m_streams)
        stream->detach();
    m_streams.clear();
    m_waitingForSink.clear();
}

int PulseAppStreamFollower::followedStreamCount() const
{
    int count = 0;
    // Ended streams stay in the map until reap() or a new follow() removes them, so they are
    // skipped here.
    for (const auto& [index, stream] : m_streams) {
        if (!stream->hasEnded())
            ++count;
    }
    return count;
}

void PulseAppStreamFollower::subscribeCallback(pa_context* context, int type, std::uint32_t index,
                                               void* userdata)
{
    auto* self = static_cast<PulseAppStreamFollower*>(userdata);
    // The event type packs two values: 0x22 splits into facility 0x2, a sink-input, and kind 0x20,
    // removed.
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_CLIENT) {
        if (kind == PA_SUBSCRIPTION_EVENT_NEW)
            self->track(pa_context_get_client_info(context, index, &clientInfoCallback, self));
        else if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
            self->m_clients.remove(index);
        return;
    }
    if (facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
        return;
    if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        const auto it = self->m_streams.find(index);
        if (it != self->m_streams.end()) {
            it->second->detach();
            self->m_streams.erase(it);
            self->m_mixer.endSource(index);
        }
        return;
    }
    // New streams, and changed ones not followed yet: a stream that moved to another sink lost
    // its monitor and is picked up again here.
    const auto it = self->m_streams.find(index);
    // Change events for a stream that is still being recorded, such as a new volume, need no
    // lookup.
    if (it == self->m_streams.end() || it->second->hasEnded())
        self->lookUpSinkInput(index);
}

void PulseAppStreamFollower::lookUpSinkInput(std::uint32_t index)
{
    track(pa_context_get_sink_input_info(m_connection.context(), index, &sinkInputInfoCallback, this));
}

void PulseAppStreamFollower::sinkInputInfoCallback(pa_context*, const pa_sink_input_info* info,
                                                   int eol, void* userdata)
{
    auto* self = static_cast<PulseAppStreamFollower*>(userdata);
    // The server's answer comes as one call with the info and eol 0, then a closing call without
    // info; a negative eol reports an error, as when the stream has gone in the meantime. The
    // other info callbacks follow the same pattern.
    if (eol != 0 || !info)
        return;
    const auto client = self->m_clients.constFind(info->client);
    self->consider(PulseServerSnapshot::sinkInputFrom(
        *info, client == self->m_clients.constEnd() ? nullptr : &client.value()));
}

void PulseAppStreamFollower::consider(const PulseServerSnapshot::SinkInput& input)
{
    if (input.processId != m_processId)
        return;
    // Sink-inputs on the same sink share one query. If 7 and then 9 arrive for sink 3, the list
    // grows to {7} and asks, then to {7, 9} and does not ask again. A repeated 7 while it waits
    // alone does ask twice, but the second answer finds the list already taken.
    QList<std::uint32_t>& waiting = m_waitingForSink[input.sink];
    if (!waiting.contains(input.index))
        waiting.append(input.index);
    if (waiting.size() == 1)
        track(pa_context_get_sink_info_by_index(m_connection.context(), input.sink, &sinkInfoCallback, this));
}

void PulseAppStreamFollower::sinkInfoCallback(pa_context*, const pa_sink_info* info, int eol,
                                              void* userdata)
{
    auto* self = static_cast<PulseAppStreamFollower*>(userdata);
    if (eol != 0 || !info)
        return;
    // Taking the list out lets a sink-input that arrives later start a query of its own.
    const QList<std::uint32_t> waiting = self->m_waitingForSink.take(info->index);
    const PulseServerSnapshot::Sink sink = PulseServerSnapshot::sinkFrom(*info);
    for (std::uint32_t sinkInput : waiting)
        self->follow(sinkInput, sink);
}

void PulseAppStreamFollower::clientInfoCallback(pa_context*, const pa_client_info* info, int eol,
                                                void* userdata)
{
    auto* self = static_cast<PulseAppStreamFollower*>(userdata);
    if (eol != 0 || !info)
        return;
    self->m_clients.insert(info->index, PulseServerSnapshot::clientFrom(*info));
}

// Falls back step by step: the stream's own cycle, then its sink's, then 0 when neither is known
// or the server is not PipeWire.
qint64 PulseAppStreamFollower::playsLaterUsec(std::uint32_t sinkInputIndex, std::uint32_t sinkIndex) const
{
    if (!m_cycles)
        return 0;
    // A stream the profiler has not seen yet runs in its sink's graph.
    if (const std::optional<qint64> usec = m_cycles->cycleUsec(sinkInputIndex))
        return *usec;
    return m_cycles->cycleUsec(sinkIndex).value_or(0);
}

void PulseAppStreamFollower::follow(std::uint32_t sinkInputIndex, const PulseServerSnapshot::Sink& sink)
{
    auto it = m_streams.find(sinkInputIndex);
    if (it != m_streams.end()) {
        // A stream opened between subscribe() and the snapshot is reported by both, so a second
        // request for one that is still recording must do nothing.
        if (!it->second->hasEnded())
            return;
        it->second->detach();
        m_streams.erase(it);
    }
    auto stream = std::make_unique<PulseRecordStream>(
        m_connection, QStringLiteral("Korvanta application sound"), m_sampleSpec);
    stream->setKeepEarliestPlacement(m_onPipeWire);
    // Each stream's sound goes where it plays; the mix goes out as soon as every stream has
    // delivered it.
    stream->setDataHandler([this, sinkInputIndex, sinkIndex = sink.index](const void* data, std::size_t bytes,
                                                                         const pa_sample_spec& sampleSpec,
                                                                         qint64 endUsec) {
        // The mixer takes only its own rate, channel count and float samples; a block in another
        // format would be misread, so it is dropped.
        if (sampleSpec.format != m_sampleSpec.format || sampleSpec.channels != m_sampleSpec.channels || sampleSpec.rate != m_sampleSpec.rate)
            return;
        const int frames = int(bytes / (sizeof(float) * m_sampleSpec.channels));
        const qint64 playsUsec = endUsec + playsLaterUsec(sinkInputIndex, sinkIndex);
        // endUsec marks the end of the block, so its length is taken off to get the start. For
        // example, 3840 bytes are 480 frames; with endUsec 1000000 and a cycle of 20000 the block
        // ends at 1020000, which is frame 48960, and starts at frame 48480.
        const qint64 start = AudioClockMixer::frameAt(playsUsec, int(m_sampleSpec.rate)) - frames;
        m_mixer.push(sinkInputIndex, static_cast<const float*>(data), frames, start);
        emitBlock(m_mixer.take(AudioClockMixer::frameAt(WallClock::nowUsec(), int(m_sampleSpec.rate))));
    });
    // A monitor ends with its sink-input, or when the sink-input moves; ask whether it is
    // still there, and follow it to its new sink if so.
    stream->setEndHandler([this, sinkInputIndex](bool, const QString&) { lookUpSinkInput(sinkInputIndex); });
    QString error;
    // On failure the stream is never entered in the map. An ended stream that was replaced above
    // may still be a source in the mixer, so it is ended there, or the mix would go on waiting for
    // it.
    if (!stream->connectSource(sink.monitorSourceName, sinkInputIndex, &error)) {
        m_mixer.endSource(sinkInputIndex);
        return;
    }
    m_mixer.addSource(sinkInputIndex);
    m_streams.emplace(sinkInputIndex, std::move(stream));
}

// Keeps the operation so that detach() can cancel it. A null one means the request could not be
// sent, and there is nothing to release.
void PulseAppStreamFollower::track(pa_operation* operation)
{
    if (operation)
        m_operations.append(operation);
}

void PulseAppStreamFollower::reap()
{
    // A stream that is gone still plays out what it delivered.
    for (auto it = m_streams.begin(); it != m_streams.end();) {
        if (it->second->hasEnded()) {
            it->second->detach();
            m_mixer.endSource(it->first);
            it = m_streams.erase(it);
        } else {
            ++it;
        }
    }
    // Runs backwards, so that a removal does not shift the entries still to be checked.
    for (qsizetype i = m_operations.size() - 1; i >= 0; --i) {
        if (pa_operation_get_state(m_operations[i]) != PA_OPERATION_RUNNING) {
            pa_operation_unref(m_operations[i]);
            m_operations.removeAt(i);
        }
    }
}

void PulseAppStreamFollower::tickCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                          void* userdata)
{
    static_cast<PulseAppStreamFollower*>(userdata)->tick();
}

void PulseAppStreamFollower::tick()
{
    // Ended streams leave first, so that the take below does not wait for them.
    reap();
    // Streams that deliver nothing hold the mix back until its deadline; with none playing,
    // silence keeps the pace of the wall clock.
    emitBlock(m_mixer.take(AudioClockMixer::frameAt(WallClock::nowUsec(), int(m_sampleSpec.rate))));
    // The timer fires once per setting and is set again from the current time. A late tick loses
    // no sound, because the amount taken follows the wall clock: after 25 ms instead of 20 ms,
    // 1200 frames are due instead of 960.
    if (m_timer)
        pa_context_rttime_restart(m_connection.context(), m_timer, pa_rtclock_now() + kTickUsec);
}

void PulseAppStreamFollower::emitBlock(const AudioClockMixer::Block& block)
{
    if (block.isEmpty() || !m_handler)
        return;
    // The time is worked out from the block's end frame rather than added up from block to block,
    // so rounding errors cannot build up.
    m_handler(block.samples, m_sampleSpec, AudioClockMixer::usecAt(block.endFrame(), int(m_sampleSpec.rate)));
}
