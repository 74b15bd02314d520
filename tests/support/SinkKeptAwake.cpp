#include "SinkKeptAwake.h"

#include "TestEnvironment.h"

#include <QtGlobal>

bool SinkKeptAwake::start(const QString& sink)
{
    const QString name = sink.isEmpty() ? qEnvironmentVariable("KORVANTA_TEST_NULL_SINK") : sink;
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=10"), QStringLiteral("--raw"),
                                              QStringLiteral("--device=") + name + QStringLiteral(".monitor")});
    if (!m_process.waitForStarted(5000))
        return false;
    // Listening once the server lists its recording stream.
    return TestEnvironment::waitFor([&] {
        QByteArray listed;
        TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                       QStringLiteral("source-outputs")}, &listed);
        return m_process.state() == QProcess::Running && !listed.trimmed().isEmpty();
    }, 5000);
}

SinkKeptAwake::~SinkKeptAwake()
{
    m_process.kill();
    m_process.waitForFinished(3000);
}
