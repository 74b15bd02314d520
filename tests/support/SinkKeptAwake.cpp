#include "SinkKeptAwake.h"

#include "TestEnvironment.h"

#include <QJsonObject>
#include <QtGlobal>

namespace {
// Above the 10 ms asked for, far below the block an idle sink renders. PipeWire's server
// reports no sink latency (0).
constexpr double kAwakeLatencyUsec = 50000;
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
        if (m_process.state() != QProcess::Running
            || TestEnvironment::soundServerEntryOf(QStringLiteral("source-outputs"), m_process.processId()).isEmpty())
            return false;
        const QJsonObject listed = TestEnvironment::soundServerEntryNamed(QStringLiteral("sinks"), name);
        const double latency = listed[QStringLiteral("latency")][QStringLiteral("actual")].toDouble(-1);
        return latency >= 0 && latency < kAwakeLatencyUsec;
    }, 5000);
}

SinkKeptAwake::~SinkKeptAwake()
{
    m_process.kill();
    m_process.waitForFinished(3000);
}
