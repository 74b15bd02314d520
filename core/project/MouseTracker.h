#pragma once

#include "project/ButtonEdgeQueue.h"
#include "project/MouseState.h"
#include "project/MouseTrackCodes.h"
#include "project/MouseTrackData.h"
#include "project/MouseTrackWriter.h"
#include "project/TrackedScreen.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>

#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace MouseTrack {

class PointerInput;

enum class TrackerState {
    Idle = 0,      // not sampling
    Tracking = 1,  // sampling
    Recording = 2, // sampling and keeping track points
};

// Follows the pointer every 8 ms on the GUI thread, announces every change, and while
// recording keeps a thinned track per screen that it writes as track files at the end.
// Button presses and releases come from a listen-only feed of the window system, one per
// sample in the order they happened; only without the feed are they read from polls. Tracks belong to the screen's identity (its name), so a screen that goes
// away never hands its index, and its track, to another one.
class MouseTracker : public QObject
{
    Q_OBJECT

public:
    explicit MouseTracker(QObject* parent = nullptr);
    ~MouseTracker() override;

    bool startTracking();
    void stopTracking();
    bool startRecording(const QString& outputDir, OutputFormat format);
    void stopRecording();
    void pauseRecording();
    void resumeRecording();

    MouseState currentState() const;
    void refreshScreens();
    void setSampleInterval(int ms);
    // The track whose file carries this screen index; valid until the tracks are next cleared.
    MouseTrackData* getTrackData(int screenIndex) const;
    QList<int> screenIndices() const;
    int getCurrentCursorType() const;
    int getMouseButtonState() const;
    qint64 elapsedMs() const;
    int findScreenAt(const QPoint& logicalPos) const;
    // Screen index to the track file written for it by the last save.
    QMap<int, QString> savedTrackPaths() const;

public slots:
    void sampleMouseState();

signals:
    void mouseStateChanged(MouseTrack::MouseState state);
    void trackingStarted();
    void trackingStopped();
    void recordingStarted();
    void recordingStopped(bool success);
    void screensChanged();

private:
    void detectScreens();
    bool ensureEventTapStarted();
    void logMissingPermission() const;
    void logTapFailed() const;
    void stopEventTap();
    void resetButtonEdgeState();
    MouseTrackPoint stateToPoint(const MouseState& state) const;
    void recordPoint(const TrackedScreen& screen, const MouseTrackPoint& point);
    MouseTrackData* ensureTrack(const TrackedScreen& screen);
    bool saveRecordedData();
    void updateTrackStats();
    std::optional<TrackedScreen> screenAt(const QPoint& logicalPos) const;
    int polledButtons() const;

    TrackerState m_state = TrackerState::Idle;
    int m_sampleIntervalMs = 8;
    bool m_paused = false;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_pausedTotalMs = 0;
    qint64 m_pauseStartMs = 0;
    QList<TrackedScreen> m_screens;
    MouseState m_currentState;
    mutable QMutex m_mutex;
    quint8 m_lastButtons = 0;
    QString m_outputDir;
    OutputFormat m_outputFormat = OutputFormat_Binary;
    qint64 m_recordStartEpochMs = 0;
    qint64 m_recordOriginMs = 0;
    // By screen identity; each track's header carries the index its file is named after.
    std::map<QString, std::unique_ptr<MouseTrackData>> m_tracks;
    QHash<QString, MouseTrackPoint> m_lastPoints;
    MouseTrackWriter m_writer;
    QMap<int, QString> m_savedTrackPaths;

    // Filled by the button feed, which hands its events over on this object's thread.
    ButtonEdgeQueue m_buttonEdges;
    std::unique_ptr<PointerInput> m_pointerInput;
    bool m_tapActive = false;
};

} // namespace MouseTrack
