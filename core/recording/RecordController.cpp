/*
 * Runs a recording from start to end and keeps the rule that it is either fully under way or fully
 * undone. A start resumes the screen captures, creates a session, attaches sound and mouse
 * tracking, and sets the status to Recording last; a failure on the way removes what was begun.
 * Frames reach the session through m_frameGate, sound through the two capture slots, which test
 * the status. Stopping freezes the session's clock before it closes the sources, saves the project
 * and returns to Idle. The session is created per recording and deleted by hand, so whatever is
 * needed afterwards is copied out first.
 */
#include "recording/RecordController.h"

#include "capture/AudioCapture.h"
#include "recording/AudioManager.h"
#include "capture/FrameData.h"
#include "capture/StreamCursor.h"
#include "recording/FreedMemory.h"
#include "project/HistoryListModel.h"
#include "sources/LayerInfo.h"
#include "sources/LayerListModel.h"
#include "sources/LayerManager.h"
#include "recording/QmlCallback.h"
#include "project/RecordMetadata.h"
#include "recording/RecordSession.h"
#include "recording/RecordingCanvasSize.h"
#include "recording/RecordingThumbnail.h"
#include "recording/SystemController.h"
#include "recording/ZoomEventTracker.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Counts duration ticks towards the next disk check; kept across recordings.
int diskCheckTicks = 0;

// For log lines. A number that has no name in the enum, such as a quality of 9 cast from an int,
// is shown as "?". The enum must be registered with Q_ENUM for fromType() to compile.
template <typename Enum>
const char* enumName(Enum value)
{
    const char* key = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return key ? key : "?";
}

// Wall-clock time. The start, the pauses and the current duration are subtracted from one another,
// so all of them must be read from here; the timestamps inside a recording come from the session's
// clock instead.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Returns the bytes available on the volume that holds the path, or -1 when the volume cannot be
// determined. Callers must keep -1 apart from 0, which is a full disk.
qint64 queryFreeSpace(const QString& path)
{
    const QStorageInfo storage(QDir::toNativeSeparators(path));
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// The info line of one timed step of a start; more items may follow on the same line.
QDebug logStep(const QElapsedTimer& sinceEntry, int step, const char* text)
{
    QDebug line = qInfo();
    line.noquote() << QStringLiteral("[Record][DBG] step%1: %2 耗时").arg(step).arg(QString::fromUtf8(text))
                   << sinceEntry.elapsed() << "ms";
    // Copies of a QDebug share one stream, and the line is written when the last copy goes. The
    // caller can therefore append items in the same statement, and strings among them are quoted
    // again.
    return line.quote();
}

} // namespace

RecordController::RecordController(QObject* parent)
    : QObject(parent)
    , m_recordOutputDir(defaultRecordOutputDir())
    , m_durationTimer(new QTimer(this))
    , m_freeSpaceQuery(queryFreeSpace)
{
    m_durationTimer->setInterval(kDurationTickMs);
    // The timer is only set up here. A start and a resume set it going; a pause, a stop and a
    // cleanup halt it.
    connect(m_durationTimer, &QTimer::timeout, this, &RecordController::onDurationTimerTimeout);
}

RecordController::~RecordController()
{
    // Raises the generation first, so that a format signal arriving while the session shuts down
    // does not create an encoder in it.
    cancelPendingSystemAudio();
    // The files of a recording still running are finished, not lost.
    if (m_session && (m_recordStatus == RecordStatus_Recording || m_recordStatus == RecordStatus_Paused))
        m_session->stop();
    deleteSession();
}

// An empty location means the platform names no movies folder. A home of /home/me then gives
// /home/me/Videos/Korvanta. Only the path is built here; the folder is not created.
QString RecordController::defaultRecordOutputDir()
{
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!movies.isEmpty())
        return movies + QStringLiteral("/Korvanta");
    return QDir::homePath() + QStringLiteral("/Videos") + QStringLiteral("/Korvanta");
}

// The destructor deletes none of the objects handed over by these setters. This one has to be set
// before the first start, which is refused without it.
void RecordController::setLayerManager(LayerManager* layerManager)
{
    m_layerManager = layerManager;
}

void RecordController::setAudioManager(AudioManager* audioManager)
{
    m_audioManager = audioManager;
}

// Needed for a start to succeed: a recording without a mouse track is given up, not made without
// one.
void RecordController::setZoomEventTracker(ZoomEventTracker* tracker)
{
    m_zoomEventTracker = tracker;
}

void RecordController::setSystemController(SystemController* systemController)
{
    m_systemController = systemController;
}

void RecordController::setHistoryListModel(HistoryListModel* historyListModel)
{
    m_historyListModel = historyListModel;
}

// An empty query brings back the volume query, so the disk check can call m_freeSpaceQuery without
// testing it. A replacement has to return bytes, and a negative number when the amount is unknown.
void RecordController::setFreeSpaceQuery(FreeSpaceQuery query)
{
    m_freeSpaceQuery = query ? std::move(query) : FreeSpaceQuery(queryFreeSpace);
}

// Only stores the choice. startRecord() receives its quality as an argument and hands it to the
// session, so a change made here does not touch a running recording.
void RecordController::setRecordQuality(RecordQuality quality)
{
    if (m_recordQuality == quality)
        return;
    m_recordQuality = quality;
    emit recordQualityChanged();
    qDebug() << "[Record] 质量:" << enumName(quality);
}

void RecordController::setRecordFps(int fps)
{
    // Clamped before the comparison, so that asking for 240 when 120 is already set emits nothing.
    // A request for 0 becomes 1.
    const int clamped = std::clamp(fps, 1, 120);
    if (m_recordFps == clamped)
        return;
    m_recordFps = clamped;
    emit recordFpsChanged();
}

void RecordController::setRecordOutputDir(const QString& dir)
{
    // A recording needs a folder: a blank one means the default, not the working folder.
    const QString folder = dir.trimmed().isEmpty() ? defaultRecordOutputDir() : dir;
    // Compared after the default has been filled in, so a second blank text brings no second
    // signal. Blanks around a non-blank path are kept.
    if (m_recordOutputDir == folder)
        return;
    m_recordOutputDir = folder;
    emit recordOutputDirChanged();
}

// Serves as both encode and canvas size when no usable screen layer supplies them. It is read once
// per start.
void RecordController::setOutputSize(const QSize& size)
{
    if (m_outputSize == size)
        return;
    m_outputSize = size;
    emit outputSizeChanged();
}

// Read when a recording starts. Switching it during a recording hides or shows nothing until the
// next start, or until the end brings the taskbar back.
void RecordController::setHideTaskbarOnRecord(bool hide)
{
    if (m_hideTaskbarOnRecord == hide)
        return;
    m_hideTaskbarOnRecord = hide;
    emit hideTaskbarOnRecordChanged();
    qDebug() << "[Record] 隐藏任务栏:" << (hide ? "开" : "关");
}

void RecordController::setHideDesktopIconsOnRecord(bool hide)
{
    if (m_hideDesktopIconsOnRecord == hide)
        return;
    m_hideDesktopIconsOnRecord = hide;
    emit hideDesktopIconsOnRecordChanged();
    qDebug() << "[Record] 隐藏桌面图标:" << (hide ? "开" : "关");
}

// The checks come first and return through failStart(), with nothing of the session to undo. Once
// the session exists, every failure goes through abandonStartedSession(), which also removes its
// files. The status stays Idle until the last step, so a failed start needs no status change.
// Missing sound does not fail the start; a missing mouse track does. The callback runs after the
// cleanup.
bool RecordController::startRecord(RecordQuality quality, int fps, const QJSValue& onSuccess,
                                   const QJSValue& onFailure)
{
    QElapsedTimer sinceEntry;
    sinceEntry.start();
    qInfo() << "[Record][DBG] startRecord() 进入 status=" << enumName(m_recordStatus);
    // A paused recording is a running one too: starting over it would orphan its files. The
    // refusal leaves the running recording as it is, its pending system-sound start included.
    if (m_recordStatus != RecordStatus_Idle)
        return failStart("[Record] 已在录制中", QStringLiteral("录制已在进行中"), onFailure);
    // The fallback timer of an earlier recording may still be due. Raising the generation keeps it
    // from acting on the session created below.
    cancelPendingSystemAudio();
    // Sound attached ahead of the start is taken over as it runs; a start that fails detaches it.
    const bool prepared = std::exchange(m_soundPrepared, false);
    if (!m_layerManager) {
        if (prepared)
            stopSoundCapture();
        return failStart("[Record] LayerManager 未设置", QStringLiteral("LayerManager 未设置"), onFailure);
    }

    qDebug() << "[Record] 质量:" << enumName(quality);
    // -1 asks for the stored rate and does so quietly. Another value below 1, such as 0, also gets
    // the stored rate but with a warning, and 240 becomes 120.
    if (fps < 1) {
        if (fps != -1)
            qWarning() << "[Record] 无效帧率:" << fps << "，使用默认" << m_recordFps;
        fps = m_recordFps;
    } else {
        fps = std::clamp(fps, 1, 120);
    }
    logStep(sinceEntry, 1, "帧率确定完成");

    // May add a layer, so it has to run before the layers are counted; otherwise a canvas that
    // would get a default image could be refused as empty.
    m_layerManager->addDefaultImageLayerIfNeeded();
    logStep(sinceEntry, 2, "addDefaultImageLayerIfNeeded 完成");
    LayerListModel* layers = m_layerManager->layerListModel();
    if (!layers || layers->layerCount() == 0) {
        if (prepared)
            stopSoundCapture();
        return failStart("[Record] 无可用图层", QStringLiteral("没有可录制的图层"), onFailure);
    }
    logStep(sinceEntry, 3, "图层检查通过");
    // The previous recording's stop ended the screen captures of the layers it leaves: they
    // read the screen again from here on, and stop again should this start fail.
    QString captureFailure;
    // A negative result is a failure with its reason in captureFailure, 0 means that no capture
    // had to be resumed, and a positive one that some were.
    const int resumedCaptures = m_layerManager->startStoppedScreenCaptures(&captureFailure);
    if (resumedCaptures < 0) {
        if (prepared)
            stopSoundCapture();
        qWarning() << "[Record]" << captureFailure;
        QmlCallback::call(onFailure, {captureFailure});
        return false;
    }
    // When nothing was resumed, the captures were already as they should be before this start, and
    // a failure later on must not stop them.
    const bool stopCapturesOnFailure = resumedCaptures > 0;

    // The pointer is about to be overwritten and the session is deleted by hand, so a leftover one
    // has to go first.
    deleteSession();
    m_session = new RecordSession(this);
    connect(m_session, &RecordSession::encoderError, this, [this](const QString& outputPath, const QString& error) {
        qWarning() << "[Record] 编码器出错:" << outputPath << error;
        emit encoderError(outputPath, error);
    });
    m_session->setLayerListModel(layers);
    m_session->setGetLayerDeviceCallback([manager = m_layerManager](const QString& layerId) -> void* {
        return manager ? manager->getLayerDevice(layerId) : nullptr;
    });
    if (m_audioManager)
        m_session->setSystemAudioEnabled(m_audioManager->systemAudioEnabled());
    // The quality may be any number cast to the enum: 7 falls outside and becomes High. The cast
    // passes on the bare number, so the session's enum must number its qualities in the same way.
    const bool knownQuality = quality >= RecordQuality_Best && quality <= RecordQuality_Low;
    m_session->setRecordQuality(RecordSession::RecordQuality(knownQuality ? quality : RecordQuality_High));

    QSize encodeSize = m_outputSize;
    QSize canvasSize = m_outputSize;
    const ScreenLayer screenLayer = firstScreenLayer();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The index was stored when the layer was added and the screen may be gone since. With two
    // screens connected, index 2 is out of range and both sizes stay at m_outputSize.
    if (screenLayer.screenIndex >= 0 && screenLayer.screenIndex < screens.size()) {
        const QScreen* screen = screens.at(screenLayer.screenIndex);
        // Qt reports a screen's size in logical pixels, so the pixel ratio goes along: 1280x720 at
        // a ratio of 1.5 covers 1920x1080 physical pixels. The canvas is then derived from this
        // result, not from the logical size.
        encodeSize = RecordingCanvasSize::encodeSize(screen->size(), screen->devicePixelRatio());
        canvasSize = RecordingCanvasSize::canvasSize(encodeSize, screenLayer.sourceRegion);
        if (screenLayer.sourceRegion.isValid())
            qDebug() << "[Record] 区域 编码:" << encodeSize << "画布:" << canvasSize;
        else
            qDebug() << "[Record] 全屏 编码/画布:" << encodeSize << "逻辑:" << screen->size() << "DPR:"
                     << screen->devicePixelRatio();
    }

    logStep(sinceEntry, 4, "开始 session->initialize");
    if (!m_session->initialize(m_recordOutputDir, encodeSize, fps)) {
        qWarning() << "[Record] 会话初始化失败";
        // The session was never started, hence no stop, but initialize() may already have left
        // files behind, which are removed.
        abandonStartedSession(false, stopCapturesOnFailure);
        QmlCallback::call(onFailure, {QStringLiteral("录制会话初始化失败")});
        return false;
    }
    logStep(sinceEntry, 5, "session->initialize 完成");
    m_session->metadata()->setCanvasSize(canvasSize);
    if (StreamCursor::source() == StreamCursor::Source::InPicture) {
        // The editor must not draw a second cursor over the one in the picture.
        m_session->metadata()->setCursorInPicture(true);
        qInfo() << "[Record] 屏幕流把光标画在画面里，工程标记为画面带光标";
    }

    // Sound is attached before the session's clock starts. The microphone's encoder is created
    // right here, while that of the system sound may follow after the start, once its format is
    // known.
    startSystemAudio(sinceEntry, prepared);
    startMicrophone(sinceEntry);

    logStep(sinceEntry, 10, "开始 session->start");
    if (!m_session->start()) {
        qWarning() << "[Record] 会话启动失败";
        abandonStartedSession(false, stopCapturesOnFailure);
        QmlCallback::call(onFailure, {QStringLiteral("录制会话启动失败")});
        return false;
    }
    logStep(sinceEntry, 11, "session->start 完成");
    // Opened only after start() has succeeded, so frames that arrive during the preparation do not
    // reach a session that is not ready.
    m_frameGate.open(m_session);
    // The screens are captured on the grid of the recording's clock, so each frame is taken
    // just after its slot.
    m_layerManager->alignCaptureFrameGrid(m_session->clockOrigin());
    qInfo() << "[Record] 录制输出路径:" << m_session->assetsDir();

    // The tracker writes into the session's folder, so it can start only once the session has one.
    // By now the session is running, which is why this failure, unlike the earlier ones, also
    // stops it.
    QString trackFailure;
    if (!m_zoomEventTracker)
        trackFailure = QStringLiteral("鼠标追踪器未初始化，已取消开始录制");
    else if (!m_zoomEventTracker->startRecording(m_session->assetsDir()))
        trackFailure = QStringLiteral("无法获取鼠标坐标，已取消开始录制");
    if (!trackFailure.isEmpty()) {
        qWarning() << "[Record]" << trackFailure;
        abandonStartedSession(true, stopCapturesOnFailure);
        QmlCallback::call(onFailure, {trackFailure});
        return false;
    }

    // The tracker keeps this function and may call it after the session has been deleted. The
    // QPointer is null by then and the time reads 0 instead of going through a dangling pointer.
    m_zoomEventTracker->setRecording(m_session->metadata(), [session = QPointer<RecordSession>(m_session)] {
        return session ? session->currentTimestamp() : qint64(0);
    });
    m_zoomEventTracker->resetZoomState();
    // These are the base of the duration: each tick subtracts the start and the summed pauses from
    // the current time. They have to be reset before the timer starts.
    m_recordStartMs = nowMs();
    m_pausedTotalMs = 0;
    m_recordDuration = 0;
    emit recordDurationChanged();
    m_durationTimer->start();

    // The desktop is changed only when nothing can fail any more, so abandonStartedSession() has
    // no need to restore it.
    if (m_systemController) {
        if (m_hideTaskbarOnRecord) {
            // Without a screen layer the index may be negative; -1 becomes 0, the first screen.
            const int screen = std::max(screenLayer.screenIndex, 0);
            m_systemController->hideTaskbar(screen);
            qDebug() << "[Record] 隐藏任务栏 屏幕:" << screen;
        }
        if (m_hideDesktopIconsOnRecord) {
            m_systemController->hideDesktopIcons();
            qDebug() << "[Record] 隐藏桌面图标";
        }
    }

    // From here on the sound slots pass their data to the session and the timer's ticks count. The
    // handlers of the signal run with the recording fully set up.
    setRecordStatus(RecordStatus_Recording);
    qDebug() << "[Record] 开始 会话:" << m_session->sessionId() << "输出:" << m_session->assetsDir();
    qInfo() << "[Record][DBG] startRecord() 全部完成 总耗时" << sinceEntry.elapsed() << "ms";
    QmlCallback::call(onSuccess);
    return true;
}

// A second call returns true without starting anything again. True means that the sound has been
// asked for, not that a capture is running: startSystemAudio() and startMicrophone() look again
// and start what is missing.
bool RecordController::prepareSound()
{
    if (m_recordStatus != RecordStatus_Idle || !m_audioManager)
        return false;
    if (m_soundPrepared)
        return true;
    qInfo() << "[Record] 录制前接入声音";
    // Sound that is already being captured is left as it is, so that it is not interrupted by a
    // second start.
    if (m_audioManager->systemAudioEnabled() && !m_audioManager->hasActiveAudioCapture())
        m_audioManager->startAudioCapture();
    AudioCapture* microphone = m_audioManager->microphoneCapture();
    if (m_audioManager->microphoneEnabled() && microphone && !microphone->isCapturing())
        m_audioManager->startMicrophoneCapture();
    m_soundPrepared = true;
    return true;
}

// startRecord() clears the flag when it takes the sound over, so this stops only sound that no
// start has claimed.
void RecordController::releasePreparedSound()
{
    if (!m_soundPrepared || m_recordStatus != RecordStatus_Idle)
        return;
    m_soundPrepared = false;
    qInfo() << "[Record] 释放录制前接入的声音";
    stopSoundCapture();
}

// For refusals made before a session exists: it logs, tells the caller and changes no state. It
// returns false so that callers can return its result directly.
bool RecordController::failStart(const char* logText, const QString& failureText, const QJSValue& onFailure)
{
    qWarning() << logText;
    QmlCallback::call(onFailure, {failureText});
    return false;
}

// The encoder needs the format of the incoming sound, which may not be known yet. It is created
// when the format is announced, at once if that has already happened, or with the current format
// after kSystemAudioFallbackMs. The pending flag makes sure that just one of these ways does it.
void RecordController::startSystemAudio(const QElapsedTimer& sinceEntry, bool prepared)
{
    if (!m_audioManager || !m_audioManager->systemAudioEnabled()) {
        qInfo() << "[Record][DBG] step6: 跳过 startAudioCapture (systemAudioEnabled=false)";
        return;
    }
    logStep(sinceEntry, 6, "开始 startAudioCapture")
        << "audioSourceMode=" << enumName(m_audioManager->audioSourceMode());
    // Prepared sound that is still running is kept, so nothing is lost at the start. If it has
    // ended since the preparation, it is started again.
    if (!prepared || !m_audioManager->hasActiveAudioCapture())
        m_audioManager->startAudioCapture();
    const bool active = m_audioManager->hasActiveAudioCapture();
    logStep(sinceEntry, 7, "startAudioCapture 完成") << "hasActiveAudioCapture=" << (active ? "true" : "false");
    if (!active) {
        qWarning() << "[Record] 无音频捕获，无法初始化编码器";
        return;
    }

    m_systemAudioInitPending = true;
    // Marks the callbacks below as belonging to this start. If this start takes 5 and a cancel
    // raises the counter to 6, a timer still carrying 5 finds a mismatch and does nothing.
    const qint64 generation = ++m_systemAudioInitGeneration;
    m_pendingSystemAudioConnection =
        connect(m_audioManager, &AudioManager::systemAudioInputFormatEstablished, this, [this, generation] {
            if (m_systemAudioInitGeneration == generation)
                tryInitializeSystemAudioEncoder(false);
        });
    // Tested after connecting, so a format that was established earlier is not missed: its signal
    // will not come again for this connection. Should both happen, the second call finds nothing
    // pending.
    if (m_audioManager->isSystemAudioInputFormatEstablished())
        tryInitializeSystemAudioEncoder(false);
    // This timer cannot be taken back once it is set, hence its own check of the generation and of
    // whether the encoder is still awaited.
    QTimer::singleShot(kSystemAudioFallbackMs, this, [this, generation] {
        if (m_systemAudioInitGeneration == generation && m_systemAudioInitPending)
            tryInitializeSystemAudioEncoder(true);
    });
}

// The format is read from the capture right after it has started, so nothing has to be awaited
// here. If the microphone does not start, the recording goes on without it.
void RecordController::startMicrophone(const QElapsedTimer& sinceEntry)
{
    if (!m_audioManager || !m_audioManager->microphoneEnabled() || !m_audioManager->microphoneCapture())
        return;
    logStep(sinceEntry, 8, "开始 startMicrophoneCapture");
    AudioCapture* microphone = m_audioManager->microphoneCapture();
    if (!microphone->isCapturing())
        m_audioManager->startMicrophoneCapture();
    logStep(sinceEntry, 9, "startMicrophoneCapture 完成");
    if (microphone && microphone->isCapturing()) {
        m_session->setMicrophoneEnabled(true);
        m_session->initializeMicrophoneEncoder(microphone->format());
    } else {
        qWarning() << "[Record] 麦克风未启动，无法初始化编码器";
    }
}

// Makes one attempt per recording. Whether it succeeds or fails, the connection is dropped and
// nothing stays pending, so a failed encoder is not tried again by the fallback timer.
void RecordController::tryInitializeSystemAudioEncoder(bool fallback)
{
    if (!m_systemAudioInitPending || m_systemAudioEncoderReady)
        return;
    if (m_session && m_audioManager) {
        if (fallback && !m_audioManager->isSystemAudioInputFormatEstablished())
            qWarning() << "[Record] 系统音频输入格式 500ms 内未就绪，使用 currentAudioFormat() 兜底初始化编码器";
        if (m_session->initializeAudioEncoder(m_audioManager->currentAudioFormat()))
            m_systemAudioEncoderReady = true;
        else
            qWarning() << "[Record] 系统音频编码器初始化失败";
    }
    disconnect(m_pendingSystemAudioConnection);
    m_systemAudioInitPending = false;
}

void RecordController::stopSoundCapture()
{
    if (!m_audioManager)
        return;
    m_audioManager->stopAudioCapture();
    m_audioManager->stopMicrophoneCapture();
}

// Clears the ready flag as well; left set, it would make tryInitializeSystemAudioEncoder() return
// early in the next recording, which would then have no system sound.
void RecordController::cancelPendingSystemAudio()
{
    disconnect(m_pendingSystemAudioConnection);
    m_systemAudioInitPending = false;
    m_systemAudioEncoderReady = false;
    ++m_systemAudioInitGeneration;
}

// Undoes a start that failed after the session was created. stopSession is true only if start()
// had succeeded, and stopCaptures only if this start had resumed the captures. The status is still
// Idle and the desktop untouched, so neither needs resetting.
void RecordController::abandonStartedSession(bool stopSession, bool stopCaptures)
{
    cancelPendingSystemAudio();
    stopSoundCapture();
    if (stopCaptures && m_layerManager)
        m_layerManager->stopScreenCaptures();
    // Both paths are read while the session still exists. The files are removed last, when the
    // session that wrote them is gone.
    const QString assetsDir = m_session ? m_session->assetsDir() : QString();
    const QString projectPath = m_session ? m_session->metadata()->metadataFilePath() : QString();
    if (m_session && stopSession)
        m_session->stop();
    deleteSession();
    removeRecordingFiles(assetsDir, projectPath);
}

void RecordController::pauseRecord()
{
    setPaused(true);
}

void RecordController::resumeRecord()
{
    setPaused(false);
}

// Pausing needs the status Recording and resuming needs Paused, so a repeated call only warns and
// does not count a pause twice.
void RecordController::setPaused(bool pause)
{
    if (m_recordStatus != (pause ? RecordStatus_Recording : RecordStatus_Paused)) {
        qWarning() << (pause ? "[Record] 非录制状态，无法暂停" : "[Record] 非暂停状态，无法恢复");
        return;
    }
    if (!m_session) {
        qWarning() << "[Record] 会话不存在";
        return;
    }
    if (pause) {
        // The session comes first, so its clock stands still before the tracker and the timer are
        // halted.
        m_session->pause();
        if (m_zoomEventTracker)
            m_zoomEventTracker->pauseRecording();
        m_durationTimer->stop();
        m_pauseStartMs = nowMs();
    } else {
        m_session->resume();
        // The pause moved the clock's grid against the wall clock.
        if (m_layerManager)
            m_layerManager->alignCaptureFrameGrid(m_session->clockOrigin());
        if (m_zoomEventTracker)
            m_zoomEventTracker->resumeRecording();
        // Adds this pause to the total. A recording started at 0 s, paused at 10 s and resumed at
        // 14 s shows 20 - (0 + 4) = 16 s at the 20 s mark.
        m_pausedTotalMs += nowMs() - m_pauseStartMs;
        m_durationTimer->start();
    }
    setRecordStatus(pause ? RecordStatus_Paused : RecordStatus_Recording);
    qDebug() << (pause ? "[Record] 已暂停" : "[Record] 已恢复");
}

// Works from Recording and from Paused. The order matters: freeze the clock, close the sources,
// hand the mouse tracks over, save the project, make the thumbnail, and only then delete the
// session. The callbacks run last, with the status back at Idle, so they may start the next
// recording.
void RecordController::stopRecord(const QJSValue& onSuccess, const QJSValue& onFailure)
{
    if (m_recordStatus != RecordStatus_Recording && m_recordStatus != RecordStatus_Paused) {
        const QString text = QStringLiteral("当前未在录制状态");
        qWarning() << "[Record]" << text;
        QmlCallback::call(onFailure, {text});
        return;
    }
    if (!m_session) {
        const QString text = QStringLiteral("录制会话不存在");
        qWarning() << "[Record]" << text;
        // Without this the status would stay at Recording, and each later start would be refused.
        setRecordStatus(RecordStatus_Idle);
        QmlCallback::call(onFailure, {text});
        return;
    }

    m_durationTimer->stop();
    cancelPendingSystemAudio();
    // The recording ends now: the clock must not run on while the captures close and the
    // track files are written, or the project would last longer than its pictures.
    if (m_recordStatus == RecordStatus_Recording)
        m_session->pause();
    stopSoundCapture();
    // Nothing reads the screen once the user has stopped; the next start takes it up again.
    if (m_layerManager)
        m_layerManager->stopScreenCaptures();
    if (m_zoomEventTracker) {
        // An open zoom event is closed while the tracker is still recording. The track paths are
        // then given to the session before its stop() saves the project, or the saved project
        // would not name them.
        m_zoomEventTracker->endActiveZoomEvent();
        m_zoomEventTracker->stopRecording();
        const QMap<int, QString> tracks = m_zoomEventTracker->savedTrackPaths();
        for (auto it = tracks.cbegin(); it != tracks.cend(); ++it)
            m_session->setMouseTrackPath(it.key(), it.value());
        // Nor is the pointer followed: nothing keeps a track between recordings, and the next
        // start follows it again.
        m_zoomEventTracker->stopTracking();
    }

    const ScreenLayer screenLayer = firstScreenLayer();
    RecordMetadata* project = m_session->metadata();
    // Empty when there is no screen layer or no video for it. This and the values below are copied
    // now because the session and its metadata are deleted before they are last used.
    const QString videoPath = project->layerVideoPaths().value(screenLayer.layerId);
    const QString sessionId = m_session->sessionId();
    const qint64 durationMs = m_session->recordingDuration();
    const QString assetsDir = m_session->assetsDir();
    const QString projectPath = project->metadataFilePath();

    // A project file that was not written must not be reported as a finished recording.
    const bool saved = m_session->stop();
    qDebug() << "[Record] 停止 会话:" << sessionId << "时长:" << durationMs << "ms" << projectPath;

    // Done after the session's stop, when the video is finished and the project file is on disk.
    // An empty result means no thumbnail; the recording still counts as saved.
    if (saved) {
        const QString thumbnail = generateThumbnail(videoPath, screenLayer.sourceRegion, assetsDir);
        if (!thumbnail.isEmpty() && !projectPath.isEmpty())
            RecordingThumbnail::writeIntoProject(projectPath, thumbnail);
    }

    deleteSession();
    resetTimes();
    // Set after the session is gone and the times are reset, so a handler of the signal finds
    // nothing left of the old recording.
    setRecordStatus(RecordStatus_Idle);
    restoreDesktop();
    releaseFreedMemory();
    qDebug() << "[Record] 资源已清空 Idle";

    if (!saved) {
        const QString text = QStringLiteral("录制工程文件保存失败");
        qWarning() << "[Record]" << text << projectPath;
        // An older path must not remain here: checkDiskSpaceAndStopIfNeeded() reports this field
        // after its stop and would name the project of another recording.
        m_lastMetadataPath.clear();
        QmlCallback::call(onFailure, {text});
        return;
    }
    if (m_historyListModel && !projectPath.isEmpty()) {
        m_historyListModel->addHistory(projectPath, QString(), 0, QString());
        qDebug() << "[Record] 已加入历史:" << projectPath;
    }
    m_lastMetadataPath = projectPath;
    // The duration goes as a double because QJSValue has no constructor for a 64-bit integer.
    // Whole milliseconds stay exact up to 2 to the power of 53.
    QmlCallback::call(onSuccess, {QJSValue(projectPath), QJSValue(double(durationMs))});
}

// Ends a recording and keeps nothing of it: no thumbnail, no history entry. The screen captures
// are left running, unlike in stopRecord(), so a restart can go on with them. Called while Idle
// without a session, it finds empty paths and removes no files.
void RecordController::cleanupCurrentRecording()
{
    cancelPendingSystemAudio();
    const QString assetsDir = m_session ? m_session->assetsDir() : QString();
    const QString projectPath = m_session ? m_session->metadata()->metadataFilePath() : QString();
    if (m_recordStatus == RecordStatus_Recording || m_recordStatus == RecordStatus_Paused) {
        m_durationTimer->stop();
        stopSoundCapture();
        if (m_zoomEventTracker) {
            m_zoomEventTracker->endActiveZoomEvent();
            m_zoomEventTracker->stopRecording();
            m_zoomEventTracker->stopTracking();
        }
        if (m_session)
            m_session->stop();
    }
    removeRecordingFiles(assetsDir, projectPath);
    deleteSession();
    resetTimes();
    setRecordStatus(RecordStatus_Idle);
    restoreDesktop();
}

// Removes the folder with all its contents. The test for an empty path matters because QDir takes
// an empty path as the working folder, whose contents would then be deleted. A failed removal is
// only logged.
void RecordController::removeRecordingFiles(const QString& assetsDir, const QString& projectPath)
{
    if (!assetsDir.isEmpty() && QFileInfo(assetsDir).isDir()) {
        if (QDir(assetsDir).removeRecursively())
            qDebug() << "[Record] 已删输出目录:" << assetsDir;
        else
            qWarning() << "[Record] 删除输出目录失败:" << assetsDir;
    }
    // The discarded recording's project file goes too, or it would point at nothing.
    if (!projectPath.isEmpty() && QFileInfo::exists(projectPath)) {
        if (QFile::remove(projectPath))
            qDebug() << "[Record] 已删工程文件:" << projectPath;
        else
            qWarning() << "[Record] 删除工程文件失败:" << projectPath;
    }
}

void RecordController::restartRecord()
{
    qDebug() << "[Record] 重新录制...";
    // The layers are checked before the cleanup, so a restart that could not succeed does not cost
    // the user the running recording.
    const LayerListModel* layers = m_layerManager ? m_layerManager->layerListModel() : nullptr;
    if (!layers || layers->layerCount() == 0) {
        qWarning() << "[Record] 无图层配置，无法重新录制";
        return;
    }
    // Must come first, as startRecord() refuses unless the status is Idle. The -1 below makes it
    // use the stored frame rate.
    cleanupCurrentRecording();
    if (startRecord(RecordQuality_Best, -1))
        qDebug() << "[Record] 重新录制已开始";
    else
        qWarning() << "[Record] 重新录制失败";
}

void RecordController::deleteRecord()
{
    qDebug() << "[Record] 删除录制...";
    cleanupCurrentRecording();
    // The layers go only after the cleanup, because the session was given their list model and is
    // deleted there.
    if (m_layerManager)
        m_layerManager->clearAllLayers();
    // The cleanup stops the tracking only for a running or paused recording; this covers a delete
    // made while Idle.
    if (m_zoomEventTracker)
        m_zoomEventTracker->stopTracking();
    releaseFreedMemory();
    qDebug() << "[Record] 已删除 Idle";
}

// Runs only while recording; a paused recording is not stopped for lack of space.
void RecordController::checkDiskSpaceAndStopIfNeeded()
{
    if (m_recordStatus != RecordStatus_Recording)
        return;
    const QString path = m_session ? m_session->assetsDir() : m_recordOutputDir;
    if (path.isEmpty())
        return;
    // Unknown free space says nothing about a full disk: the volume is asked again next time.
    const qint64 bytes = m_freeSpaceQuery(path);
    if (bytes < 0) {
        qWarning() << "[Record] 无法获取磁盘空间:" << path;
        return;
    }
    // Whole megabytes, rounded down: 1,048,575 bytes count as 0 MB. Exactly kMinFreeMB is still
    // enough to go on.
    const qint64 availableMB = bytes / (1024 * 1024);
    if (availableMB >= kMinFreeMB)
        return;
    qWarning() << "[Record] 磁盘不足 剩余:" << availableMB << "MB 阈值:" << kMinFreeMB << "MB";
    // The stop is complete when this returns, project file included, so the signal below can carry
    // the path that stopRecord() has just stored.
    stopRecord();
    emit recordStoppedDueToDiskSpace(availableMB, m_lastMetadataPath);
}

QString RecordController::generateThumbnail(const QString& videoPath, const QRect& region, const QString& folder)
{
    return RecordingThumbnail::generate(videoPath, region, folder);
}

// Takes ownership: the frame is deleted here whether or not the gate accepted it, and also when
// the layer id is empty. The sender must not touch it after the call.
void RecordController::onFrameReceived(QString layerId, FrameData* frame)
{
    if (!frame)
        return;
    // The session takes frames only while it records and is not paused.
    if (!layerId.isEmpty())
        m_frameGate.submit(layerId, frame);
    delete frame;
}

// While paused, the session still takes what was made before the pause.
void RecordController::onAudioCaptured(AudioData audioData)
{
    if (m_session && (m_recordStatus == RecordStatus_Recording || m_recordStatus == RecordStatus_Paused))
        m_session->submitAudioData(audioData);
}

void RecordController::onMicrophoneCaptured(AudioData audioData)
{
    if (m_session && (m_recordStatus == RecordStatus_Recording || m_recordStatus == RecordStatus_Paused))
        m_session->submitMicrophoneData(audioData);
}

void RecordController::onDurationTimerTimeout()
{
    if (m_recordStatus != RecordStatus_Recording)
        return;
    // Computed anew from the clock on each tick instead of adding up intervals, so late ticks do
    // not make the duration drift.
    m_recordDuration = nowMs() - (m_recordStartMs + m_pausedTotalMs);
    emit recordDurationChanged();
    // The disk is checked on every tenth tick, the one that finds the counter at 9. If the last
    // recording left it at 4, the next one is checked on its sixth tick. The counter is reset
    // before the check, which may end the recording.
    const int old = diskCheckTicks;
    diskCheckTicks = old + 1;
    if (old >= 9) {
        diskCheckTicks = 0;
        checkDiskSpaceAndStopIfNeeded();
    }
}

// With several screen layers the lowest row decides the encode size, the taskbar's screen and the
// thumbnail. The values are copied out, so the result does not depend on the layer staying in the
// list.
RecordController::ScreenLayer RecordController::firstScreenLayer() const
{
    const LayerListModel* layers = m_layerManager ? m_layerManager->layerListModel() : nullptr;
    if (!layers)
        return {};
    for (int row = 0; row < layers->layerCount(); ++row) {
        const LayerInfo* layer = layers->layerInfoAt(row);
        if (layer && layer->layerType() == LayerType_Screen)
            return {layer->layerId(), layer->screenIndex(), layer->sourceRegion()};
    }
    return {};
}

void RecordController::resetTimes()
{
    m_recordDuration = 0;
    m_recordStartMs = 0;
    m_pausedTotalMs = 0;
    m_pauseStartMs = 0;
    emit recordDurationChanged();
}

// Stores the status before the signal, so a handler that reads it sees the new value. Setting the
// same status again is silent.
void RecordController::setRecordStatus(RecordStatus status)
{
    if (m_recordStatus == status)
        return;
    m_recordStatus = status;
    emit recordStatusChanged();
}

// Shows both whatever the settings say, since they may have been switched off after the start had
// hidden something.
void RecordController::restoreDesktop()
{
    if (!m_systemController)
        return;
    m_systemController->showTaskbar();
    m_systemController->showDesktopIcons();
}

void RecordController::releaseFreedMemory()
{
    // Once the events now queued have gone too: what the recording's threads posted here.
    QTimer::singleShot(0, this, [] { FreedMemory::release(); });
}

void RecordController::deleteSession()
{
    // A frame on its way in is done before the session goes.
    m_frameGate.close();
    // Deleted at once and not with deleteLater(), so the QPointer in the tracker's time function
    // is null as soon as this returns. With no session, deleting null does nothing.
    delete m_session;
    m_session = nullptr;
}
