#pragma once

#include "TestEnvironment.h"

#include <QList>
#include <QProcess>

// The recorder's side in a process of its own (korvanta_fakerecorder).
class FakeRecorder
{
public:
    FakeRecorder()
    {
        m_process.start(TestEnvironment::helperPath("korvanta_fakerecorder"), QStringList());
        m_process.waitForStarted(5000);
    }
    ~FakeRecorder() { quit(); }
    void send(const QByteArray& command) { m_process.write(command + '\n'); }
    void quit()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        send("quit");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits for a line that starts with the text; the lines before it are dropped.
    bool waitForLine(const QByteArray& start, int timeoutMs = 10000)
    {
        return TestEnvironment::waitFor([&] {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                m_lines << line;
                if (line.startsWith(start))
                    return true;
            }
            return false;
        }, timeoutMs);
    }
    QList<QByteArray> lines() const { return m_lines; }

private:
    QProcess m_process;
    QList<QByteArray> m_lines;
};
