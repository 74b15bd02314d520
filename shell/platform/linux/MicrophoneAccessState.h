#pragma once

#include <QFuture>
#include <QObject>

// The sound server's last answer to the microphone probe. A read hands that answer back at once
// and asks the server again on a worker thread, so a server that is slow or never answers holds
// up only that thread; reads that come while a probe runs share its answer instead of starting
// more. Before the first answer (the probe begun at construction) a read gives "not refused",
// as an unreachable server would.
class MicrophoneAccessState : public QObject
{
    Q_OBJECT
public:
    explicit MicrophoneAccessState(QObject* parent = nullptr);

    bool refused();

signals:
    // Queued to this object's thread when a probe's answer differs from the one handed out,
    // the first answer included.
    void changed();

private:
    void ask();
    void take(int number, bool refused);

    QFuture<bool> m_probe;
    int m_asked = 0; // probes begun
    int m_taken = 0; // the probe whose answer is kept; 0 before any
    bool m_refused = false; // also what is handed out before the first answer
};
