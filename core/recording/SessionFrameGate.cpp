/*
 * Guards the session pointer with a mutex and counts the submits under way.
 */
#include "recording/SessionFrameGate.h"

#include "recording/RecordSession.h"

void SessionFrameGate::open(RecordSession* session)
{
    std::lock_guard lock(m_mutex);
    m_session = session;
}

void SessionFrameGate::close()
{
    std::unique_lock lock(m_mutex);
    // Cleared before the wait, so later frames are turned away and the count can only fall.
    m_session = nullptr;
    m_drained.wait(lock, [this] { return m_passing == 0; });
}

void SessionFrameGate::submit(const QString& layerId, FrameData* frame)
{
    RecordSession* session = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_session)
            return;
        session = m_session;
        ++m_passing;
    }
    // Called unlocked so that frames pass in parallel; the raised count holds close() back.
    session->submitLayerFrame(layerId, frame);
    {
        std::lock_guard lock(m_mutex);
        --m_passing;
    }
    m_drained.notify_all();
}
