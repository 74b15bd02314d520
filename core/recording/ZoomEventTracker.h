#pragma once

#include "project/MouseState.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class RecordMetadata;

namespace MouseTrack {
class MouseTracker;
}

// Turns the clicks of a running recording into zoom events of its project: the first press
// opens an event at 2x, every further press keeps it open, and 3 s without a press close it.
// It also owns the recorder's pointer tracker, which writes the mouse-track files.
class ZoomEventTracker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    // The running recording's clock in ms, pauses left out.
    using TimestampSource = std::function<qint64()>;

    static constexpr int kInactivityMs = 3000;
    static constexpr double kClickZoom = 2.0;

    explicit ZoomEventTracker(QObject* parent = nullptr);

    void initialize();
    void startTracking();
    void stopTracking();
    // Binary track files go into the folder; false without a pointer tracker or when it refuses.
    bool startRecording(const QString& folder);
    // Writes the track files and forgets the project and the clock.
    void stopRecording();
    void pauseRecording();
    void resumeRecording();
    QMap<int, QString> savedTrackPaths() const;

    // The hand-over after a successful startRecording: presses count only from here until
    // stopRecording(). The project stays owned by the recording.
    void setRecording(RecordMetadata* project, TimestampSource timestampSource);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void resetZoomState();
    // Closes an open zoom event at the current recording time, enabled or not.
    void endActiveZoomEvent();

signals:
    void enabledChanged();

public slots:
    void onZoomInactivityTimeout();
    void onMouseStateChanged(MouseTrack::MouseState state);

private:
    bool hasRecording() const { return m_project && m_timestampSource; }
    void closeZoom(const char* logText);

    MouseTrack::MouseTracker* m_mouseTracker = nullptr;
    QTimer* m_inactivityTimer = nullptr;
    bool m_zoomActive = false;
    bool m_enabled = true;
    QPointer<RecordMetadata> m_project;
    TimestampSource m_timestampSource;
};
