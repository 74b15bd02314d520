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
    const bool finished = m_probe.isFinished();
    // A finished probe's answer is fresher than the one kept; before any answer, wait for it.
    if (finished || !m_known) {
        m_refused = m_probe.result();
        m_known = true;
    }
    if (finished)
        ask();
    return m_refused;
}

void MicrophoneAccessState::ask()
{
    m_probe = QtConcurrent::run([] { return MicrophoneAccessProbe::refused(); });
    // Cancelled with this object, so the answer never reaches a destroyed one.
    m_probe.then(this, [this](bool refused) { take(refused); });
}

void MicrophoneAccessState::take(bool refused)
{
    if (m_known && refused == m_refused)
        return;
    const bool announce = m_known;
    m_refused = refused;
    m_known = true;
    if (announce)
        emit changed();
}
