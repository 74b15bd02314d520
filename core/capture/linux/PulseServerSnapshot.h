#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class PulseConnection;
struct pa_client_info;
struct pa_sink_info;
struct pa_sink_input_info;
struct pa_source_info;

// What the sound server holds at one moment: its defaults, sources, sinks, playback streams
// (sink-inputs) and clients, with the process behind each playback stream.
struct PulseServerSnapshot
{
    static constexpr std::uint32_t kNoIndex = 0xffffffffu;

    struct Source
    {
        std::uint32_t index = kNoIndex;
        QString name;
        QString description;
        bool isMonitor = false;
    };
    struct Sink
    {
        std::uint32_t index = kNoIndex;
        QString name;
        QString description;
        QString monitorSourceName;
    };
    struct Client
    {
        std::uint32_t index = kNoIndex;
        uint processId = 0; // 0: unknown
        QString applicationName;
        QString processBinary;
    };
    struct SinkInput
    {
        std::uint32_t index = kNoIndex;
        std::uint32_t sink = kNoIndex;
        std::uint32_t client = kNoIndex;
        uint processId = 0; // the stream's own, else its client's; 0: unknown
        QString applicationName;
        QString processBinary;
    };

    QString defaultSinkName;
    QString defaultSourceName;
    // "PulseAudio (on PipeWire 0.3.65)" where PipeWire's server answers.
    QString serverName;
    QList<Source> sources;
    QList<Sink> sinks;
    QList<SinkInput> sinkInputs;
    QList<Client> clients;

    // Reads the server over a ready connection, waiting at most timeoutMs. On failure, false
    // with the server's reason or "timeout".
    static bool read(PulseConnection& connection, int timeoutMs, PulseServerSnapshot* snapshot,
                     QString* error);

    bool isPipeWire() const { return serverName.contains(QLatin1String("PipeWire")); }
    const Source* sourceNamed(const QString& name) const;
    const Sink* sinkNamed(const QString& name) const;
    const Sink* sinkAt(std::uint32_t index) const;
    const Client* clientAt(std::uint32_t index) const;
    QList<SinkInput> sinkInputsOfProcess(uint processId) const;
    bool hasClientOfProcess(uint processId) const;

    static Source sourceFrom(const pa_source_info& info);
    static Sink sinkFrom(const pa_sink_info& info);
    static Client clientFrom(const pa_client_info& info);
    // Takes the process from the client when the stream does not carry it.
    static SinkInput sinkInputFrom(const pa_sink_input_info& info, const Client* client);
};
