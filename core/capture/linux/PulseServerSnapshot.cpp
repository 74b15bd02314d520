/*
 * Takes a one-time picture of the sound server by sending five asynchronous queries and blocking
 * until the last has answered. The answers arrive as callbacks on the connection's event thread,
 * which fill a shared ReadState; the caller's snapshot is written only after complete success. The
 * lookups then search the stored lists without touching the server, and the converters turn the
 * library's records, valid only during a callback, into values the snapshot owns.
 */
#include "capture/linux/PulseServerSnapshot.h"

#include "capture/AsyncResult.h"
#include "capture/linux/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <memory>

namespace {

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

QString property(const pa_proplist* properties, const char* key)
{
    return properties ? text(pa_proplist_gets(properties, key)) : QString();
}

// The property is text: "4242" gives 4242, while a missing, negative or non-numeric value gives 0,
// which stands for unknown throughout the snapshot.
uint processIdOf(const pa_proplist* properties)
{
    bool ok = false;
    const uint pid = property(properties, PA_PROP_APPLICATION_PROCESS_ID).toUInt(&ok);
    return ok ? pid : 0;
}

// The five list queries run at once; the last one to finish completes the read.
struct ReadState
{
    PulseServerSnapshot snapshot;
    int pending = 0;
    bool failed = false;
    AsyncResult<bool> done;

    void finishOne(bool ok)
    {
        // One failed query spoils the whole read, but the result is set only when the count
        // reaches zero: with five pending and the second failing, the waiter still learns of it at
        // the fifth.
        failed = failed || !ok;
        if (--pending == 0)
            done.set(!failed);
    }
};

// Appends each listed item to the snapshot; the end of the list finishes its query.
template<typename Info, void (*add)(PulseServerSnapshot&, const Info&)>
void collect(pa_context*, const Info* info, int eol, void* userdata)
{
    auto* state = static_cast<ReadState*>(userdata);
    // The library calls once per item with eol 0, then once more with a positive eol at the end or
    // a negative one on error. A list of three items thus makes four calls, and info must not be
    // read in the last.
    if (eol != 0)
        return state->finishOne(eol > 0);
    add(state->snapshot, *info);
}

void addSource(PulseServerSnapshot& server, const pa_source_info& info)
{
    server.sources.append(PulseServerSnapshot::sourceFrom(info));
}

void addSink(PulseServerSnapshot& server, const pa_sink_info& info)
{
    server.sinks.append(PulseServerSnapshot::sinkFrom(info));
}

void addClient(PulseServerSnapshot& server, const pa_client_info& info)
{
    server.clients.append(PulseServerSnapshot::clientFrom(info));
}

void addSinkInput(PulseServerSnapshot& server, const pa_sink_input_info& info)
{
    // A stream without a client carries the invalid index, which no listed client has, so the
    // lookup gives null and the stream's own properties stand alone.
    server.sinkInputs.append(PulseServerSnapshot::sinkInputFrom(info, server.clientAt(info.client)));
}

} // namespace

bool PulseServerSnapshot::read(PulseConnection& connection, int timeoutMs,
                               PulseServerSnapshot* snapshot, QString* error)
{
    auto state = std::make_shared<ReadState>();
    {
        PulseConnection::Locker lock(connection);
        // The callbacks receive only a raw pointer, and after a timeout they can still come when
        // this function has returned and dropped its share; the connection therefore gets a share
        // of its own.
        ReadState* s = connection.keepAlive(state);
        pa_context* context = connection.context();
        if (!context) {
            if (error)
                *error = QStringLiteral("not connected");
            return false;
        }
        QList<pa_operation*> operations;
        operations << pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* userdata) {
                auto* st = static_cast<ReadState*>(userdata);
                if (info) {
                    st->snapshot.defaultSinkName = text(info->default_sink_name);
                    st->snapshot.defaultSourceName = text(info->default_source_name);
                    st->snapshot.serverName = text(info->server_name);
                }
                // A null info is how the library reports that this query failed.
                st->finishOne(info != nullptr);
            },
            s);
        operations << pa_context_get_source_info_list(context, &collect<pa_source_info, addSource>, s);
        operations << pa_context_get_sink_info_list(context, &collect<pa_sink_info, addSink>, s);
        // Clients before sink-inputs: replies come in order, so streams can find their client.
        operations << pa_context_get_client_info_list(context, &collect<pa_client_info, addClient>, s);
        operations << pa_context_get_sink_input_info_list(context, &collect<pa_sink_input_info, addSinkInput>, s);
        // Set after the queries are sent, which works because the held lock keeps the event thread
        // from running a callback before the count is in place.
        s->pending = int(operations.size());
        // Dropping the reference does not cancel a query. One that could not be sent is null and
        // will never call back, so it is counted as failed here; otherwise the count would not
        // reach zero and the wait would run to its timeout.
        for (pa_operation* operation : operations) {
            if (operation)
                pa_operation_unref(operation);
            else
                s->finishOne(false);
        }
        // Queries the ending connection cancels never answer.
        connection.wakeOnEnd([state] { state->done.set(false); });
    }

    // The wait happens after the lock is released, since the event thread needs it to deliver the
    // answers. No value means the time ran out; false means a query failed or the connection
    // ended.
    const std::optional<bool> ok = state->done.waitFor(timeoutMs);
    if (!ok || !*ok) {
        if (error) {
            if (!ok) {
                *error = QStringLiteral("timeout");
            } else {
                PulseConnection::Locker lock(connection);
                *error = connection.lastError();
            }
        }
        return false;
    }
    // Every callback has run: the state is ours alone now.
    *snapshot = state->snapshot;
    return true;
}

// The pointer leads into this snapshot's own list, as with the other lookups: it is valid only
// while the snapshot lives and that list is unchanged. Null when nothing matches.
const PulseServerSnapshot::Source* PulseServerSnapshot::sourceNamed(const QString& name) const
{
    for (const Source& source : sources) {
        if (source.name == name)
            return &source;
    }
    return nullptr;
}

const PulseServerSnapshot::Sink* PulseServerSnapshot::sinkNamed(const QString& name) const
{
    for (const Sink& sink : sinks) {
        if (sink.name == name)
            return &sink;
    }
    return nullptr;
}

const PulseServerSnapshot::Sink* PulseServerSnapshot::sinkAt(std::uint32_t index) const
{
    for (const Sink& sink : sinks) {
        if (sink.index == index)
            return &sink;
    }
    return nullptr;
}

const PulseServerSnapshot::Client* PulseServerSnapshot::clientAt(std::uint32_t index) const
{
    for (const Client& client : clients) {
        if (client.index == index)
            return &client;
    }
    return nullptr;
}

QList<PulseServerSnapshot::SinkInput> PulseServerSnapshot::sinkInputsOfProcess(uint processId) const
{
    QList<SinkInput> found;
    for (const SinkInput& input : sinkInputs) {
        // Process 0 means unknown, so asking for it finds nothing instead of lumping together all
        // streams whose process could not be told.
        if (processId != 0 && input.processId == processId)
            found.append(input);
    }
    return found;
}

// Also true for a process that is connected but plays nothing, for which sinkInputsOfProcess()
// gives an empty list.
bool PulseServerSnapshot::hasClientOfProcess(uint processId) const
{
    for (const Client& client : clients) {
        if (processId != 0 && client.processId == processId)
            return true;
    }
    return false;
}

PulseServerSnapshot::Source PulseServerSnapshot::sourceFrom(const pa_source_info& info)
{
    Source source;
    source.index = info.index;
    source.name = text(info.name);
    source.description = text(info.description);
    // An ordinary source, such as a microphone, has the invalid index here; a monitor names the
    // sink it listens to.
    source.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
    return source;
}

PulseServerSnapshot::Sink PulseServerSnapshot::sinkFrom(const pa_sink_info& info)
{
    Sink sink;
    sink.index = info.index;
    sink.name = text(info.name);
    sink.description = text(info.description);
    // This is the name of a source, so it can be passed to sourceNamed() to find the sink's
    // monitor.
    sink.monitorSourceName = text(info.monitor_source_name);
    return sink;
}

PulseServerSnapshot::Client PulseServerSnapshot::clientFrom(const pa_client_info& info)
{
    Client client;
    client.index = info.index;
    client.processId = processIdOf(info.proplist);
    client.applicationName = property(info.proplist, PA_PROP_APPLICATION_NAME);
    // The name property is optional; the client's own name stands in so that streams inheriting
    // from it still get a label.
    if (client.applicationName.isEmpty())
        client.applicationName = text(info.name);
    client.processBinary = property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    return client;
}

PulseServerSnapshot::SinkInput PulseServerSnapshot::sinkInputFrom(const pa_sink_input_info& info,
                                                                  const Client* client)
{
    SinkInput input;
    input.index = info.index;
    input.sink = info.sink;
    input.client = info.client;
    input.processId = processIdOf(info.proplist);
    input.applicationName = property(info.proplist, PA_PROP_APPLICATION_NAME);
    input.processBinary = property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    // Each field falls back by itself: a stream that names its application but carries no process
    // id keeps its name and takes, say, 4242 from its client. Values the stream has are never
    // overwritten.
    if (client) {
        if (input.processId == 0)
            input.processId = client->processId;
        if (input.applicationName.isEmpty())
            input.applicationName = client->applicationName;
        if (input.processBinary.isEmpty())
            input.processBinary = client->processBinary;
    }
    return input;
}
