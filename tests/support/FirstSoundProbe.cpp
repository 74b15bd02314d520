/*
 * Runs parec as a child process for the object's lifetime and takes the first bytes on its
 * standard output as the sign that sound has come.
 */
#include "FirstSoundProbe.h"

#include "TestEnvironment.h"

FirstSoundProbe::FirstSoundProbe(const QString& source)
{
    m_recorder.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=10"), QStringLiteral("--format=s16le"),
                                               QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                                               QStringLiteral("--device=") + source});
}

FirstSoundProbe::~FirstSoundProbe()
{
    TestEnvironment::end(m_recorder, 1000);
}

bool FirstSoundProbe::delivered()
{
    if (!m_delivered) {
        // The zero timeout takes in what the pipe already holds without waiting, and a true result
        // sticks for later calls.
        m_recorder.waitForReadyRead(0);
        m_delivered = !m_recorder.readAllStandardOutput().isEmpty();
    }
    // What it records is not kept.
    m_recorder.readAllStandardOutput();
    return m_delivered;
}

bool FirstSoundProbe::waitForSound(int timeoutMs)
{
    return TestEnvironment::waitFor([this] { return delivered(); }, timeoutMs);
}
