/*
 * Adds up wall-time differences into a play time; placeAt and advance both renew the wall
 * reference, so no interval counts twice.
 */
#include "editing/PlaybackClock.h"

#include <QDateTime>

PlaybackClock::PlaybackClock(TimeSource source)
    : m_source(std::move(source))
{
}

qint64 PlaybackClock::nowMs() const
{
    return m_source ? m_source() : QDateTime::currentMSecsSinceEpoch();
}

void PlaybackClock::placeAt(qint64 ms)
{
    m_clockMs = ms;
    m_wallRefMs = nowMs();
}

void PlaybackClock::advance()
{
    m_lastClockMs = m_clockMs;
    const qint64 now = nowMs();
    m_clockMs += now - m_wallRefMs;
    m_wallRefMs = now;
}
