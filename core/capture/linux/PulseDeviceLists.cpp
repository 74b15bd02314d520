/*
 * Lists recording sources, playback sinks and the processes now playing sound, for the user to
 * choose what to capture. Each query opens a short-lived connection, copies the server's state
 * into a snapshot and closes it again; the lists are then built from the snapshot alone, without
 * the server. A failed query gives an empty list, which callers cannot tell from a server with
 * nothing to list.
 */
#include "capture/linux/PulseDeviceLists.h"

#include "capture/AudioAppInfo.h"
#include "capture/AudioDeviceInfo.h"
#include "capture/linux/PulseConnection.h"
#include "capture/linux/PulseServerSnapshot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
// For the whole query, so a list never takes longer than the wait for it.
constexpr int kQueryTimeoutMs = 3000;

bool readServer(PulseServerSnapshot* server)
{
    // Connecting and reading share one budget: if connecting takes 1200 ms, 1800 ms are left for
    // the read.
    const QDeadlineTimer deadline(kQueryTimeoutMs);
    PulseConnection connection(QStringLiteral("com.korvanta.audio.list"));
    return connection.connect(int(deadline.remainingTime()), nullptr)
           && PulseServerSnapshot::read(connection, int(std::max<qint64>(deadline.remainingTime(), 0)), server,
                                        nullptr);
}

QString labelOf(const QString& description, const QString& name)
{
    return description.isEmpty() ? name : description;
}
} // namespace

QList<AudioDeviceInfo*> PulseDeviceLists::devices(AudioCapture::CaptureType type)
{
    PulseServerSnapshot server;
    if (!readServer(&server))
        return {};
    return devicesFrom(server, type);
}

QList<AudioAppInfo*> PulseDeviceLists::audioApps()
{
    PulseServerSnapshot server;
    if (!readServer(&server))
        return {};
    return audioAppsFrom(server, uint(QCoreApplication::applicationPid()));
}

// The entries are created with new and not freed here, so they pass to whoever takes the list. Any
// type other than Microphone gets the sinks.
QList<AudioDeviceInfo*> PulseDeviceLists::devicesFrom(const PulseServerSnapshot& server,
                                                      AudioCapture::CaptureType type)
{
    QList<AudioDeviceInfo*> list;
    if (type == AudioCapture::Microphone) {
        for (const PulseServerSnapshot::Source& source : server.sources) {
            // A monitor source carries what a sink plays, not a microphone; that sound is offered
            // through its sink below.
            if (source.isMonitor)
                continue;
            list.append(new AudioDeviceInfo(source.name, labelOf(source.description, source.name),
                                            source.name == server.defaultSourceName, false));
        }
        return list;
    }
    for (const PulseServerSnapshot::Sink& sink : server.sinks) {
        list.append(new AudioDeviceInfo(sink.name, labelOf(sink.description, sink.name),
                                        sink.name == server.defaultSinkName, true));
    }
    return list;
}

// Gives one entry per process, not per stream, with the names taken from its first stream. With
// ownProcessId 52, streams of processes 40, 0, 40 and 52 give a single entry, for 40.
QList<AudioAppInfo*> PulseDeviceLists::audioAppsFrom(const PulseServerSnapshot& server,
                                                     uint ownProcessId)
{
    QList<AudioAppInfo*> list;
    QSet<uint> listed;
    for (const PulseServerSnapshot::SinkInput& input : server.sinkInputs) {
        const uint pid = input.processId;
        // Zero names no process that could be captured, and the program's own sound is left out.
        if (pid == 0 || pid == ownProcessId || listed.contains(pid))
            continue;
        listed.insert(pid);
        const QString displayName = input.applicationName.isEmpty()
                                        ? QStringLiteral("PID-%1").arg(pid)
                                        : input.applicationName;
        // With neither name known, both texts fall back to the number, such as "PID-40".
        const QString processName = input.processBinary.isEmpty() ? displayName : input.processBinary;
        // The program file stands where a bundle path would; empty when it cannot be read.
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        list.append(new AudioAppInfo(pid, displayName, processName, program));
    }
    return list;
}
