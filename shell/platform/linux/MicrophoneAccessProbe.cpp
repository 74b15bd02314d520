/*
 * Finds out whether recording is refused by trying it: connect to the sound server, open a record
 * stream, and look at the error if either fails. It drives a private PulseAudio main loop on the
 * calling thread, so it needs no event loop but blocks until there is an answer or the time is up.
 * Any failure other than PA_ERR_ACCESS gives false.
 */
#include "platform/linux/MicrophoneAccessProbe.h"

#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

namespace {
enum class Outcome { Pending, Ready, Failed };

Outcome contextOutcome(pa_context* context)
{
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        return Outcome::Ready;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        return Outcome::Failed;
    // The steps between connecting and ready, such as authorizing, are still undecided.
    default:
        return Outcome::Pending;
    }
}

Outcome streamOutcome(pa_stream* stream)
{
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        return Outcome::Ready;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        return Outcome::Failed;
    default:
        return Outcome::Pending;
    }
}

// Runs the loop until the state is decided or the time is up.
template<typename Probe>
Outcome iterate(pa_mainloop* loop, const QDeadlineTimer& deadline, Probe probe)
{
    Outcome outcome = probe();
    while (outcome == Outcome::Pending && !deadline.hasExpired()) {
        // The timeout is in microseconds: poll waits at most 50 ms, so the deadline is looked at
        // regularly even when the server sends nothing.
        pa_mainloop_prepare(loop, 50 * 1000);
        pa_mainloop_poll(loop);
        pa_mainloop_dispatch(loop);
        outcome = probe();
    }
    return outcome;
}
} // namespace

bool MicrophoneAccessProbe::refused(int timeoutMs)
{
    // One deadline covers both waits: if connecting takes 1500 of 2000 ms, the stream has 500 ms
    // left.
    const QDeadlineTimer deadline(timeoutMs);
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Korvanta");
    bool accessDenied = false;
    // PA_CONTEXT_NOAUTOSPAWN keeps the question from starting a sound server that is not running.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        accessDenied = pa_context_errno(context) == PA_ERR_ACCESS;
    } else if (iterate(loop, deadline, [context] { return contextOutcome(context); }) != Outcome::Ready) {
        // Reached after a failure and after a timeout alike; the error code tells a refusal from
        // the rest.
        accessDenied = pa_context_errno(context) == PA_ERR_ACCESS;
    } else {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
        pa_stream* stream = pa_stream_new(context, "permission probe", &spec, nullptr);
        // Only Failed is looked into here. A stream still pending at the deadline leaves the
        // answer false.
        if (stream && pa_stream_connect_record(stream, nullptr, nullptr, PA_STREAM_NOFLAGS) == 0
            && iterate(loop, deadline, [stream] { return streamOutcome(stream); }) == Outcome::Failed)
            accessDenied = pa_context_errno(context) == PA_ERR_ACCESS;
        if (stream) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
    }
    // Released in reverse order of creation, because the context works through the loop's API
    // until it is gone.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return accessDenied;
}
