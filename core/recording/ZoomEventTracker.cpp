/*
 * Turns mouse button presses into zoom start and end marks in a recording's metadata. initialize()
 * comes first, as it creates the tracker and the timer, and setRecording() supplies the project
 * and the clock. A press opens a zoom, and each further press restarts the timer; the zoom closes
 * when that runs out or through endActiveZoomEvent(). m_zoomActive keeps starts and ends paired.
 */
#include "recording/ZoomEventTracker.h"

#include "project/MouseTracker.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QTimer>

ZoomEventTracker::ZoomEventTracker(QObject* parent)
    : QObject(parent)
{
}

void ZoomEventTracker::initialize()
{
    // On a second call this also removes the old connections, so a press is not handled twice.
    delete m_mouseTracker;
    delete m_inactivityTimer;
    m_mouseTracker = new MouseTrack::MouseTracker(this);
    m_inactivityTimer = new QTimer(this);
    m_inactivityTimer->setInterval(kInactivityMs);
    m_inactivityTimer->setSingleShot(true);
    connect(m_inactivityTimer, &QTimer::timeout, this, &ZoomEventTracker::onZoomInactivityTimeout);
    connect(m_mouseTracker, &MouseTrack::MouseTracker::mouseStateChanged, this,
            &ZoomEventTracker::onMouseStateChanged);
    qDebug() << "[ZoomTracker] 初始化完成";
}

void ZoomEventTracker::startTracking()
{
    if (m_mouseTracker)
        m_mouseTracker->startTracking();
}

void ZoomEventTracker::stopTracking()
{
    if (m_mouseTracker)
        m_mouseTracker->stopTracking();
    if (m_inactivityTimer)
        m_inactivityTimer->stop();
}

bool ZoomEventTracker::startRecording(const QString& folder)
{
    return m_mouseTracker && m_mouseTracker->startRecording(folder, MouseTrack::OutputFormat_Binary);
}

void ZoomEventTracker::stopRecording()
{
    if (m_mouseTracker)
        m_mouseTracker->stopRecording();
    // Closing a zoom needs both of these, so endActiveZoomEvent() has to run before this method.
    m_project = nullptr;
    m_timestampSource = nullptr;
}

void ZoomEventTracker::pauseRecording()
{
    if (m_mouseTracker)
        m_mouseTracker->pauseRecording();
    // A zoom open at the pause stays open until a later press runs out, or the stop.
    if (m_inactivityTimer)
        m_inactivityTimer->stop();
}

void ZoomEventTracker::resumeRecording()
{
    if (m_mouseTracker)
        m_mouseTracker->resumeRecording();
}

QMap<int, QString> ZoomEventTracker::savedTrackPaths() const
{
    return m_mouseTracker ? m_mouseTracker->savedTrackPaths() : QMap<int, QString>();
}

void ZoomEventTracker::setRecording(RecordMetadata* project, TimestampSource timestampSource)
{
    m_project = project;
    m_timestampSource = std::move(timestampSource);
}

void ZoomEventTracker::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

// Forgets an open zoom without recording an end for it, unlike endActiveZoomEvent().
void ZoomEventTracker::resetZoomState()
{
    m_zoomActive = false;
    if (m_inactivityTimer)
        m_inactivityTimer->stop();
}

void ZoomEventTracker::endActiveZoomEvent()
{
    if (m_inactivityTimer)
        m_inactivityTimer->stop();
    // m_enabled is not tested here, so a zoom opened before tracking was disabled still gets its
    // end.
    if (m_zoomActive && hasRecording())
        closeZoom("[ZoomTracker] 录制停止结束缩放 ts=");
}

void ZoomEventTracker::onZoomInactivityTimeout()
{
    if (m_enabled && m_zoomActive && hasRecording())
        closeZoom("[ZoomTracker] 缩放结束(3秒无移动) ts=");
}

void ZoomEventTracker::onMouseStateChanged(MouseTrack::MouseState state)
{
    // Any button going down counts; the state's own time is the tracker's, not the recording's.
    if (!m_enabled || !hasRecording() || state.eventType != MouseTrack::MouseEvent_Down)
        return;
    qDebug() << "[ZoomTracker] 捕获点击 event=ButtonDown" << "stateTs=" << state.timestampMs
             << "screenIndex=" << state.screenIndex;
    // Only the first press records a start: with presses at 1000 and 2500 ms inside one interval,
    // the zoom starts at 1000 and its interval counts from 2500.
    if (!m_zoomActive) {
        const qint64 ts = m_timestampSource();
        m_project->recordZoomEventStart(ts, kClickZoom);
        m_zoomActive = true;
        qDebug() << "[ZoomTracker] 缩放开始(点击放大) ts=" << ts;
    }
    if (m_inactivityTimer)
        m_inactivityTimer->start();
}

// Callers check m_zoomActive and hasRecording() first, since the clock and the project are used
// here without a test.
void ZoomEventTracker::closeZoom(const char* logText)
{
    const qint64 ts = m_timestampSource();
    m_project->recordZoomEventEnd(ts);
    m_zoomActive = false;
    qDebug() << logText << ts;
}
