#include "platform/linux/MicrophoneAccessState.h"

#include "platform/linux/MicrophoneAccessProbe.h"

#include <QtConcurrent/QtConcurrentRun>

MicrophoneAccessState::MicrophoneAccessState(QObject* parent)
    : QObject(parent)
{
    ask();
}

bool MicrophoneAccessState::refused()
{
    // A finished probe's answer is fresher than the one kept.
    if (m_probe.isFinished()) {
        m_refused = m_probe.result();
        m_taken = m_asked;
        ask();
    }
    return m_refused;
}

void MicrophoneAccessState::ask()
{
    const int number = ++m_asked;
    m_probe = QtConcurrent::run([] { return MicrophoneAccessProbe::refused(); });
    // Cancelled with this object, so the answer never reaches a destroyed one.
    m_probe.then(this, [this, number](bool refused) { take(number, refused); });
}

void MicrophoneAccessState::take(int number, bool refused)
{
    // An answer no newer than the one handed out changes nothing.
    if (number <= m_taken)
        return;
    const bool announce = refused != m_refused;
    m_refused = refused;
    m_taken = number;
    if (announce)
        emit changed();
}
