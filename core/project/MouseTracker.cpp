/*
 * Samples the pointer on a timer, turns each sample into a MouseState and, while recording,
 * appends it to a track for the screen under the pointer. The state goes from Idle to Tracking to
 * Recording: startRecording() also works from Idle, stopRecording() falls back to Tracking, and
 * stopTracking() ends both and saves what was recorded. Button events come from the platform feed
 * when it runs, else from comparing polled masks. Tracks are keyed by screen name, so they survive
 * a change of the screen list. One mutex guards the shared state and is released before signals
 * are emitted.
 */
#include "project/MouseTracker.h"

#include "project/CursorTypeDetection.h"
#include "project/PointerInput.h"
#include "project/TrackPointThinning.h"

#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace MouseTrack {

namespace {

// Rounded half away from zero and held to the int range.
int roundToInt(double value)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // The clamp comes first because lround() has no defined result for a value its return type
    // cannot hold. 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(std::clamp(value, lowest, highest)));
}


// Pressed or released edges of the polled mask, in the order they are looked for.
struct PolledTransition
{
    MouseButton button;
    bool pressed;
};
// The sampler stops at the first row that matches, so the order decides which event a sample
// reports: left before right before middle, and at most one event per sample.
constexpr PolledTransition kPolledTransitions[] = {
    {MouseButton_Left, true},   {MouseButton_Left, false},   {MouseButton_Right, true},
    {MouseButton_Right, false}, {MouseButton_Middle, true}, {MouseButton_Middle, false},
};

} // namespace

MouseTracker::MouseTracker(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_pointerInput(PointerInput::create())
{
    // The timer is a child of the tracker and fires from the event loop, so no sample is taken
    // inside the start call itself.
    connect(m_timer, &QTimer::timeout, this, &MouseTracker::sampleMouseState);
    auto onScreenListChanged = [this] { refreshScreens(); };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, onScreenListChanged);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, onScreenListChanged);
    // Registered under both spellings, so a queued connection finds the type whichever name the
    // signal or slot signature uses.
    qRegisterMetaType<MouseState>("MouseState");
    qRegisterMetaType<MouseState>("MouseTrack::MouseState");
}

// A recording still running at destruction is saved, because stopTracking() does the same work
// here as when called directly.
MouseTracker::~MouseTracker()
{
    resetButtonEdgeState();
    stopEventTap();
    if (m_state != TrackerState::Idle)
        stopTracking();
}

bool MouseTracker::startTracking()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != TrackerState::Idle) {
        qWarning() << "[Mouse] 已在追踪";
        return false;
    }
    // Neither a missing permission nor a failed button feed refuses the start: both are only
    // logged, and sampling then goes by polled buttons.
    if (hasAccessibilityPermission())
        qDebug().noquote() << m_pointerInput->logTag() << "辅助功能权限已授权";
    else
        logMissingPermission();
    if (!ensureEventTapStarted())
        logTapFailed();
    detectScreens();
    m_clock.start();
    m_currentState = MouseState();
    m_lastButtons = 0;
    m_timer->start(m_sampleIntervalMs);
    m_state = TrackerState::Tracking;
    qDebug() << "[Mouse] 追踪已启动 屏幕:" << m_screens.size() << "间隔:" << m_sampleIntervalMs << "ms";
    // Unlocked before the signal, so a directly connected slot can call methods that take the
    // mutex, such as currentState().
    lock.unlock();
    emit trackingStarted();
    return true;
}

void MouseTracker::stopTracking()
{
    QMutexLocker lock(&m_mutex);
    if (m_state == TrackerState::Idle)
        return;
    m_timer->stop();
    const bool wasRecording = m_state == TrackerState::Recording;
    bool saved = false;
    if (wasRecording) {
        // Point count and duration must be in the headers before the tracks are written.
        updateTrackStats();
        // saveRecordedData() takes the mutex itself, so it must be free here. The tracks are
        // cleared only after it returns, since it works on pointers into them.
        lock.unlock();
        saved = saveRecordedData();
        lock.relock();
        m_tracks.clear();
        m_lastPoints.clear();
    }
    const qint64 ranMs = m_clock.elapsed();
    m_state = TrackerState::Idle;
    stopEventTap();
    qDebug() << "[Mouse] 已停止 时长:" << ranMs << "ms" << (wasRecording ? (saved ? "已保存" : "未保存") : "");
    lock.unlock();
    emit trackingStopped();
    // Comes after trackingStopped. The flag is false when a file failed to write, and also when no
    // track had any points.
    if (wasRecording)
        emit recordingStopped(saved);
}

bool MouseTracker::startRecording(const QString& outputDir, OutputFormat format)
{
    QMutexLocker lock(&m_mutex);
    if (m_state == TrackerState::Recording) {
        qWarning() << "[Mouse] 已在录制";
        return false;
    }
    if (!QDir(outputDir).exists()) {
        qWarning() << "[Mouse] 输出目录不存在:" << outputDir;
        return false;
    }
    // Nothing below refuses the start, so a failed start never leaves the button feed running.
    const bool wasIdle = m_state == TrackerState::Idle;
    // Set before the state changes, as saveRecordedData() later reads the folder and the format
    // from these members.
    m_outputDir = outputDir;
    m_outputFormat = format;
    if (!requestAccessibilityPermissionIfNeeded())
        logMissingPermission();
    if (!ensureEventTapStarted())
        logTapFailed();
    // From Idle the clock starts afresh. When tracking already runs, the clock is left going, and
    // m_recordOriginMs below marks where the recording begins on it.
    if (wasIdle) {
        detectScreens();
        m_clock.start();
        m_currentState = MouseState();
        m_lastButtons = 0;
    } else if (m_screens.isEmpty()) {
        detectScreens();
    }
    // A pointer on no screen (in a gap between monitors) does not stop the recording: points
    // are kept from the first sample that lands on a screen.
    const QPoint pos = QCursor::pos();
    if (!screenAt(pos))
        qWarning() << "[Mouse] 开始录制时鼠标不在任何屏幕上，从首个落在屏幕上的点开始记录。pos:" << pos;

    // Frees the earlier tracks, so a pointer obtained from getTrackData() must not be used after
    // this.
    m_tracks.clear();
    m_lastPoints.clear();
    // Must precede the ensureTrack() calls below, which copy it into each header as the start
    // time.
    m_recordStartEpochMs = QDateTime::currentMSecsSinceEpoch();
    m_paused = false;
    m_pauseStartMs = 0;
    m_pausedTotalMs = 0;
    // Needs the pause fields reset just above, because elapsedMs() subtracts them. If tracking has
    // run for 1000 ms, the origin is 1000 and a sample at 1250 gets t = 250.
    m_recordOriginMs = wasIdle ? 0 : elapsedMs();
    for (const TrackedScreen& screen : std::as_const(m_screens))
        ensureTrack(screen);
    if (wasIdle)
        m_timer->start(m_sampleIntervalMs);
    m_state = TrackerState::Recording;
    qDebug() << "[Mouse] 录制开始 屏幕:" << m_screens.size() << "输出:" << outputDir
             << (format == OutputFormat_Json ? "json" : "binary");
    lock.unlock();
    if (wasIdle)
        emit trackingStarted();
    emit recordingStarted();
    return true;
}

void MouseTracker::stopRecording()
{
    // Ends the recording only: the timer and the button feed keep running, and the tracker goes on
    // announcing pointer changes.
    QMutexLocker lock(&m_mutex);
    if (m_state != TrackerState::Recording)
        return;
    updateTrackStats();
    lock.unlock();
    const bool saved = saveRecordedData();
    lock.relock();
    m_tracks.clear();
    m_lastPoints.clear();
    m_outputDir.clear();
    m_state = TrackerState::Tracking;
    qDebug() << "[Mouse] 已停止录制 切换追踪 保存:" << (saved ? "成功" : "失败");
    lock.unlock();
    emit recordingStopped(saved);
}

void MouseTracker::pauseRecording()
{
    QMutexLocker lock(&m_mutex);
    // A second pause is ignored; it would move the pause start forward and count part of the pause
    // as recording time.
    if (m_state != TrackerState::Recording || m_paused)
        return;
    m_paused = true;
    m_pauseStartMs = m_clock.elapsed();
    qDebug() << "[Mouse] 录制已暂停";
}

void MouseTracker::resumeRecording()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != TrackerState::Recording || !m_paused)
        return;
    // Adds this pause to the total. Paused at 5000 and resumed at 8000, the total grows by 3000,
    // so at clock 9000 elapsedMs() gives 6000 and time continues without a gap.
    m_pausedTotalMs += m_clock.elapsed() - m_pauseStartMs;
    m_paused = false;
    qDebug() << "[Mouse] 录制已恢复 暂停累计:" << m_pausedTotalMs << "ms";
}

MouseState MouseTracker::currentState() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentState;
}

void MouseTracker::refreshScreens()
{
    {
        QMutexLocker lock(&m_mutex);
        detectScreens();
    }
    emit screensChanged();
}

void MouseTracker::setSampleInterval(int ms)
{
    // Zero or less becomes 1 ms, since a QTimer with interval 0 fires on every pass of the event
    // loop.
    m_sampleIntervalMs = ms > 0 ? ms : 1;
    if (m_timer->isActive())
        m_timer->setInterval(m_sampleIntervalMs);
}

// Searches by header index because the map is keyed by screen name. The tracker keeps ownership,
// and the pointer dies when the tracks are cleared at the next recording start or at a stop. Null
// when no track has that index.
MouseTrackData* MouseTracker::getTrackData(int screenIndex) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto& [identity, track] : m_tracks) {
        if (track->header.screenIndex == screenIndex)
            return track.get();
    }
    return nullptr;
}

QList<int> MouseTracker::screenIndices() const
{
    QMutexLocker lock(&m_mutex);
    QList<int> indices;
    for (const auto& [identity, track] : m_tracks)
        indices.append(track->header.screenIndex);
    // The map is keyed by name, so its order says nothing about the indices.
    std::sort(indices.begin(), indices.end());
    return indices;
}

int MouseTracker::getCurrentCursorType() const
{
    return m_pointerInput->cursorType(polledButtons() != 0);
}

int MouseTracker::getMouseButtonState() const
{
    return polledButtons();
}

// Takes no lock of its own. While paused, the time stands still at the start of the pause; 0 when
// idle.
qint64 MouseTracker::elapsedMs() const
{
    if (m_state == TrackerState::Idle)
        return 0;
    return (m_paused ? m_pauseStartMs : m_clock.elapsed()) - m_pausedTotalMs;
}

// Compares in logical coordinates, as the stored geometry is. The result is a position in
// m_screens, which equals TrackedScreen::index because detectScreens() appends in list order.
int MouseTracker::findScreenAt(const QPoint& logicalPos) const
{
    for (qsizetype i = 0; i < m_screens.size(); ++i) {
        if (m_screens.at(i).geometry.contains(logicalPos))
            return int(i);
    }
    return -1;
}

// The files of the latest save; saveRecordedData() empties the map first, so a failed file has no
// entry.
QMap<int, QString> MouseTracker::savedTrackPaths() const
{
    QMutexLocker lock(&m_mutex);
    return m_savedTrackPaths;
}

void MouseTracker::sampleMouseState()
{
    // Presses and releases that reached us before this sample belong to it.
    m_pointerInput->readPendingButtonEvents();

    QPoint logicalPos;
    int buttons = 0;
    int cursorType = 0;
    bool visible = true;
    {
        const PointerInput::Sample sample(*m_pointerInput);
        logicalPos = m_pointerInput->position();
        buttons = polledButtons();
        cursorType = m_pointerInput->cursorType(buttons != 0);
        visible = m_pointerInput->cursorVisible();
    }
    const std::optional<TrackedScreen> screen = screenAt(logicalPos);

    MouseState state;
    state.cursorType = qint8(cursorType);
    state.visible = visible;
    state.timestampMs = elapsedMs();
    if (screen) {
        // The ratio of the live screen of that name; the detected one when it is gone.
        double ratio = screen->devicePixelRatio;
        for (QScreen* live : QGuiApplication::screens()) {
            if (live->name() == screen->name)
                ratio = live->devicePixelRatio();
        }
        const QRect& g = screen->geometry;
        // For a screen at logical (1920, 0) with ratio 1.5, a pointer at (2020, 100) gives the
        // global position (3030, 150) and the local position (150, 150).
        state.globalPos = QPoint(roundToInt(logicalPos.x() * ratio), roundToInt(logicalPos.y() * ratio));
        state.localPos = QPoint(roundToInt((logicalPos.x() - g.x()) * ratio), roundToInt((logicalPos.y() - g.y()) * ratio));
        state.screenIndex = screen->index;
        state.screenRect = QRect(roundToInt(g.x() * ratio), roundToInt(g.y() * ratio), roundToInt(g.width() * ratio),
                                 roundToInt(g.height() * ratio));
    } else {
        // On no screen there is no ratio to apply, so the position stays logical and the screen
        // index keeps its default -1.
        state.globalPos = logicalPos;
    }

    MouseEventType event = MouseEvent_Move;
    MouseButton edgeButton = MouseButton_None;
    if (m_tapActive && m_pointerInput->buttonEventsActive()) {
        // The feed alone says what is held: a poll may see a press whose event is still on
        // its way, and reporting both would count the press twice.
        quint8 held = m_lastButtons;
        // Takes one edge per sample and updates the held mask with it, so a quick press and
        // release become two events in successive samples instead of cancelling out.
        if (const std::optional<ButtonEdgeQueue::Edge> edge = m_buttonEdges.take(held)) {
            event = edge->pressed ? MouseEvent_Down : MouseEvent_Up;
            edgeButton = edge->button;
        }
        buttons = held;
    } else if (buttons != m_lastButtons) {
        for (const PolledTransition& transition : kPolledTransitions) {
            const bool was = m_lastButtons & transition.button;
            const bool is = buttons & transition.button;
            // Going from mask 1 to 0, the left press row differs but has the wrong direction; the
            // next row matches and gives an up event for the left button.
            if (was != is && is == transition.pressed) {
                event = transition.pressed ? MouseEvent_Down : MouseEvent_Up;
                edgeButton = transition.button;
                break;
            }
        }
    }
    state.eventType = event;
    state.button = edgeButton;
    state.pressed = buttons != 0;

    QMutexLocker lock(&m_mutex);
    // The timestamp is not compared, so a pointer at rest emits nothing and currentState() keeps
    // the time of the last change.
    const bool changed = state.globalPos != m_currentState.globalPos || state.cursorType != m_currentState.cursorType
        || event != MouseEvent_Move || state.pressed != m_currentState.pressed || state.visible != m_currentState.visible;
    if (changed) {
        m_currentState = state;
        m_lastButtons = quint8(buttons);
    }
    // Does not depend on the change test: recordPoint() gets every on-screen sample and thins them
    // by its own rule.
    if (screen && m_state == TrackerState::Recording && !m_paused)
        recordPoint(*screen, stateToPoint(state));
    lock.unlock();
    if (changed)
        emit mouseStateChanged(state);
}

// Callers hold the mutex. The list is rebuilt from nothing, while existing tracks stay and are
// found again by name.
void MouseTracker::detectScreens()
{
    m_screens.clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    QSet<QString> names;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QScreen* screen = screens.at(i);
        TrackedScreen tracked;
        tracked.index = int(i);
        tracked.geometry = screen->geometry();
        // The name is the identity a track belongs to; keep it unique even if the platform
        // gives two screens the same (or no) name.
        tracked.name = screen->name();
        // Three screens named "A" become "A", "A#2" and "A#3"; a screen without a name becomes
        // "#2".
        for (int n = 2; tracked.name.isEmpty() || names.contains(tracked.name); ++n)
            tracked.name = QStringLiteral("%1#%2").arg(screen->name()).arg(n);
        names.insert(tracked.name);
        tracked.primary = screen == QGuiApplication::primaryScreen();
        tracked.devicePixelRatio = screen->devicePixelRatio();
        m_screens.append(tracked);
    }
    qDebug() << "[Mouse] 检测屏幕" << m_screens.size() << "个";
}

void MouseTracker::logMissingPermission() const
{
    qWarning().noquote() << m_pointerInput->logTag() << m_pointerInput->missingPermissionText();
}

void MouseTracker::logTapFailed() const
{
    qWarning().noquote() << m_pointerInput->logTag() << "触摸板/鼠标事件监听启动失败，降级为轮询模式";
}

bool MouseTracker::ensureEventTapStarted()
{
    // A feed that is still delivering is kept with its queued edges; one that has stopped is
    // started again with an empty queue.
    if (m_tapActive && m_pointerInput->buttonEventsActive())
        return true;
    resetButtonEdgeState();
    m_tapActive = m_pointerInput->startButtonEvents(
        [this](MouseButton button, bool pressed) { m_buttonEdges.push(button, pressed); });
    if (m_tapActive)
        qDebug().noquote() << m_pointerInput->logTag() << "事件监听已启用";
    return m_tapActive;
}

void MouseTracker::stopEventTap()
{
    resetButtonEdgeState();
    if (m_tapActive)
        qDebug().noquote() << m_pointerInput->logTag() << "事件监听已停止";
    m_pointerInput->stopButtonEvents();
    m_tapActive = false;
}

void MouseTracker::resetButtonEdgeState()
{
    m_buttonEdges.clear();
}

MouseTrackPoint MouseTracker::stateToPoint(const MouseState& state) const
{
    MouseTrackPoint point;
    // Moves tracker time to recording time, with 0 as the floor.
    point.t = std::max<qint64>(0, state.timestampMs - m_recordOriginMs);
    point.x = qint16(state.localPos.x());
    point.y = qint16(state.localPos.y());
    point.cursorType = state.cursorType;
    point.eventType = state.eventType;
    point.button = state.button;
    point.wheel = state.wheel;
    // A visible pointer with a button held gives 3, a visible one without gives 1.
    point.flags = quint8((state.pressed ? MouseTrackPoint::kFlagButtonHeld : 0)
                         | (state.visible ? MouseTrackPoint::kFlagVisible : 0));
    return point;
}

void MouseTracker::recordPoint(const TrackedScreen& screen, const MouseTrackPoint& point)
{
    if (m_state != TrackerState::Recording || screen.index < 0)
        return;
    MouseTrackData* track = ensureTrack(screen);
    const auto last = m_lastPoints.constFind(screen.name);
    // The first point of a screen has no predecessor, hence null. Later points are compared with
    // the last one kept, not with the last one sampled, because m_lastPoints changes only when a
    // point is stored.
    if (!keepsTrackPoint(last == m_lastPoints.cend() ? nullptr : &*last, point))
        return;
    track->addPoint(point);
    m_lastPoints.insert(screen.name, point);
}

MouseTrackData* MouseTracker::ensureTrack(const TrackedScreen& screen)
{
    auto found = m_tracks.find(screen.name);
    if (found != m_tracks.end())
        return found->second.get();
    // The file is named after the screen's index; a screen that took over the index of one
    // recorded earlier in this recording gets the next free one instead.
    QSet<int> taken;
    int highest = -1;
    for (const auto& [identity, track] : m_tracks) {
        taken.insert(track->header.screenIndex);
        highest = std::max<int>(highest, track->header.screenIndex);
    }
    // With tracks 0 and 1 present, a new screen that now sits at index 1 gets 2, so no two tracks
    // share a file name. A track's index can thus differ from its screen's current one.
    const int index = taken.contains(screen.index) ? highest + 1 : screen.index;
    auto track = std::make_unique<MouseTrackData>(index);
    // One unit in every header: the screen's logical origin in desktop coordinates, its
    // size in physical pixels.
    const QRect& g = screen.geometry;
    track->header.x = g.x();
    track->header.y = g.y();
    track->header.width = roundToInt(g.width() * screen.devicePixelRatio);
    track->header.height = roundToInt(g.height() * screen.devicePixelRatio);
    track->header.startTime = m_recordStartEpochMs;
    // Taken before the move; the object stays at the same address once the map owns it.
    MouseTrackData* created = track.get();
    m_tracks.emplace(screen.name, std::move(track));
    qDebug() << "[Mouse] 创建轨道 屏幕:" << index << screen.name;
    return created;
}

bool MouseTracker::saveRecordedData()
{
    // Call with the mutex free. Only the pointers are gathered under the lock, so writing the
    // files does not hold up other callers; the tracks must therefore stay in place until this
    // returns.
    QMutexLocker lock(&m_mutex);
    const QString outputDir = m_outputDir;
    const OutputFormat format = m_outputFormat;
    std::map<int, const MouseTrackData*> byIndex;
    for (const auto& [identity, track] : m_tracks)
        byIndex.emplace(track->header.screenIndex, track.get());
    m_savedTrackPaths.clear();
    lock.unlock();

    if (outputDir.isEmpty()) {
        qWarning() << "[Mouse] 未指定输出目录";
        return false;
    }
    QMap<int, QString> saved;
    int attempted = 0;
    for (const auto& [index, track] : byIndex) {
        // Every screen gets a track at the start, so one the pointer never visited is empty; it
        // gets no file and does not count as a failure.
        if (track->points.isEmpty())
            continue;
        ++attempted;
        const QString path = QDir(outputDir).filePath(QStringLiteral("mouse_screen%1").arg(index));
        if (m_writer.write(*track, path, format)) {
            // Read straight after the write, since the writer remembers only its last path, which
            // includes any extension it appended.
            saved.insert(index, m_writer.lastWrittenPath());
            qDebug() << "[Mouse] 已保存 屏幕:" << index << "点数:" << track->points.size();
        } else {
            qWarning() << "[Mouse] 保存失败 屏幕:" << index << m_writer.errorString();
        }
    }
    qDebug() << "[Mouse] 轨迹已保存" << saved.size() << "/" << attempted << "屏";
    lock.relock();
    m_savedTrackPaths = saved;
    // With two screens and points on one, 1 of 1 written is a success. A recording without any
    // points is reported as not saved.
    return attempted > 0 && saved.size() == attempted;
}

// Callers hold the mutex.
void MouseTracker::updateTrackStats()
{
    for (const auto& [identity, track] : m_tracks)
        track->updateHeaderStats();
}

std::optional<TrackedScreen> MouseTracker::screenAt(const QPoint& logicalPos) const
{
    const int index = findScreenAt(logicalPos);
    if (index < 0)
        return std::nullopt;
    return m_screens.at(index);
}

int MouseTracker::polledButtons() const
{
    const int held = m_pointerInput->heldButtons();
    if (held != 0)
        return held;
    // The fallback when the platform reports nothing held. Qt's left, right and middle bits are 1,
    // 2 and 4, the same as MouseButton, so masking is enough; other buttons are dropped.
    return int(QGuiApplication::mouseButtons()) & (MouseButton_Left | MouseButton_Right | MouseButton_Middle);
}

} // namespace MouseTrack
