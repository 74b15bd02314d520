#include "SinkKeptAwake.h"

#include "TestEnvironment.h"

#include <QJsonObject>
#include <QtGlobal>

namespace {
// The latency PulseAudio's server reports for a sink; PipeWire's reports none (0).
double sinkLatencyUsec(const QString& name)
{
    for (const QJsonValue& sink : TestEnvironment::soundServerList(QStringLiteral("sinks"))) {
        if (sink[QStringLiteral("name")].toString() == name)
            return sink[QStringLiteral("latency")][QStringLiteral("actual")].toDouble(-1);
    }
    return -1;
}

bool recordsFrom(qint64 pid)
{
    for (const QJsonValue& output : TestEnvironment::soundServerList(QStringLiteral("source-outputs"))) {
        if (output[QStringLiteral("properties")][QStringLiteral("application.process.id")].toString().toLongLong() == pid)
            return true;
    }
    return false;
}
} // namespace

bool SinkKeptAwake::start(const QString& sink)
{
    const QString name = sink.isEmpty() ? qEnvironmentVariable("KORVANTA_TEST_NULL_SINK") : sink;
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=10"), QStringLiteral("--raw"),
                                              QStringLiteral("--device=") + name + QStringLiteral(".monitor")});
    if (!m_process.waitForStarted(5000))
        return false;
    // Awake once the server lists this recording and the sink has played out the long block it
    // rendered before: until then it takes nothing new in (a second or two on a new sink).
    return TestEnvironment::waitFor([&] {
        if (m_process.state() != QProcess::Running || !recordsFrom(m_process.processId()))
            return false;
        const double latency = sinkLatencyUsec(name);
        return latency >= 0 && latency < 50000;
    }, 5000);
}

SinkKeptAwake::~SinkKeptAwake()
{
    m_process.kill();
    m_process.waitForFinished(3000);
}
