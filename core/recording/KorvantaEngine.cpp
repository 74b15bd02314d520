/*
 * Builds the recorder's managers, joins them and stands in front of them as the one object QML
 * talks to. Calls from QML go on to the manager concerned, and the managers' signals come back
 * through the connections of wire() as the engine's own. Frames and sound take a shorter path,
 * from the layer and audio managers into the record controller. Adding screens, regions or cameras
 * and removing screens is refused unless the controller is idle, and the screen calls also start
 * or stop the zoom tracker. The engine's own state is little more than the initialised flag and
 * the duration text.
 */
#include "recording/KorvantaEngine.h"

#include "recording/AudioManager.h"
#include "sources/DeviceManager.h"
#include "sources/LayerManager.h"
#include "recording/ProjectResources.h"
#include "recording/QmlCallback.h"
#include "recording/RecordController.h"
#include "project/RecordMetadata.h" // the zoom tracker's project pointer needs the whole type
#include "project/StringUtils.h"
#include "recording/SystemController.h"
#include "sources/WindowHoverTracker.h"
#include "recording/ZoomEventTracker.h"

#include <QDebug>
#include <QJSEngine>
#include <QQmlEngine>
#include <QSysInfo>
#include <QUrl>

// The managers come first, then sound capture, then the joins between them, and the flag last.
// When system sound fails, the constructor ends early: the managers exist, but the controller has
// been given none of them, no signal is relayed and the flag is not set.
KorvantaEngine::KorvantaEngine(QObject* parent)
    : QObject(parent)
    , m_recordDurationString(QStringLiteral("00:00:00"))
{
    qDebug() << "[Engine] 初始化开始";
    // Logged ahead of the managers, so the log of a start that fails still names the system.
    logSystem();

    // Each object gets the engine as parent, so Qt would free them with it; the destructor still
    // deletes most of them by hand, for the sake of the order.
    m_deviceManager = new DeviceManager(this);
    m_layerManager = new LayerManager(this);
    m_audioManager = new AudioManager(this);
    m_recordController = new RecordController(this);
    m_systemController = new SystemController(this);
    m_zoomEventTracker = new ZoomEventTracker(this);
    m_windowHoverTracker = new WindowHoverTracker(this);
    m_historyListModel = new HistoryListModel(HistoryListModel::defaultStoragePath(), this);

    m_deviceManager->getAvailableScreens();
    // Asked on workers: these lists come back through the event loop.
    m_deviceManager->refreshAvailableCameras();
    m_deviceManager->refreshAvailableAudioOutputDevices();
    m_deviceManager->refreshAvailableAudioApps();
    m_deviceManager->refreshAvailableMicrophones();
    m_deviceManager->initializeBackgrounds();

    if (!m_audioManager->initAudioCapture()) {
        // Nothing records in this state; the layer manager frees the frames that no one takes.
        qWarning() << "[Engine] 系统音频捕获初始化失败";
        // From here on prepareSound() answers false, since it tests the flag first.
        return;
    }
    // Unlike system sound, a missing microphone costs a warning only, and the rest is set up as
    // usual.
    if (!m_audioManager->initMicrophoneCapture())
        qWarning() << "[Engine] 麦克风捕获初始化失败，麦克风录制不可用";

    // The audio manager is given the models themselves, as their contents may still be on the way.
    m_audioManager->setAudioOutputDeviceListModel(m_deviceManager->audioOutputDeviceListModel());
    m_audioManager->setAudioAppSourceListModel(m_deviceManager->audioAppSourceListModel());
    m_audioManager->setMicrophoneListModel(m_deviceManager->microphoneListModel());
    m_layerManager->setBackgroundListModel(m_deviceManager->backgroundListModel());

    m_zoomEventTracker->initialize();

    m_recordController->setLayerManager(m_layerManager);
    m_recordController->setAudioManager(m_audioManager);
    m_recordController->setZoomEventTracker(m_zoomEventTracker);
    m_recordController->setSystemController(m_systemController);
    m_recordController->setHistoryListModel(m_historyListModel);

    // Signals the managers emit before this call are not passed on, so QML takes the starting
    // values from the getters.
    wire();

    m_isInitialized = true;
    emit isInitializedChanged();
    qDebug() << "[Engine] 初始化完成";
}

// Deleting a child by hand takes it off the engine's list of children, so QObject's destructor
// does not free it a second time. Left to that destructor, the children would go only after this
// body and without regard to the order kept here.
KorvantaEngine::~KorvantaEngine()
{
    qDebug() << "[Engine] 析构";
    // Cleared directly rather than through the setter, so no change signal goes out while the
    // engine is being taken down.
    m_recordDurationString.clear();
    // The captures stop first: their threads hand frames to the controller directly.
    m_layerManager->clearAllLayers();
    // The desktop is put back before the recording's files are finished.
    delete m_windowHoverTracker;
    delete m_zoomEventTracker;
    delete m_systemController;
    delete m_recordController;
    delete m_audioManager;
    delete m_layerManager;
    // The history model is not deleted here: as a child it goes in QObject's destructor, after the
    // controller that was given it.
    delete m_deviceManager;
}

// Call this before loading QML that imports the type. The lambda keeps a bare pointer and hands
// out the same object whenever it is asked, so the recorder's engine must outlive the QML engine
// that uses it.
void KorvantaEngine::registerQmlSingleton(KorvantaEngine* engine)
{
    qmlRegisterSingletonType<KorvantaEngine>("KorvantaEngine", 1, 0, "KorvantaEngine",
                                             [engine](QQmlEngine*, QJSEngine*) -> QObject* {
                                                 // The recorder owns it, not the QML engine.
                                                 QJSEngine::setObjectOwnership(engine, QJSEngine::CppOwnership);
                                                 return engine;
                                             });
}

void KorvantaEngine::logSystem()
{
    // An empty version splits into one empty part, not into none, which is why the last part is
    // tested as well. The build is whatever follows the last dot: 1.2.345 gives 345, and
    // 1.2.3-generic gives 3-generic.
    const QStringList kernelParts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    const QString build = kernelParts.isEmpty() || kernelParts.last().isEmpty() ? QStringLiteral("unknown")
                                                                                 : kernelParts.last();
    qInfo() << "[Engine] 系统版本:" << QSysInfo::prettyProductName() << "| kernel:" << QSysInfo::kernelType()
            << QSysInfo::kernelVersion() << "| productVersion:" << QSysInfo::productVersion() << "| build:" << build;
}

// To be called once: a second call would make every connection twice, and each relayed signal
// would then go out twice.
void KorvantaEngine::wire()
{
    // Frames go from the captures' threads to the encoders; the GUI thread shows the camera only.
    connect(m_layerManager, &LayerManager::frameReceived, m_recordController, &RecordController::onFrameReceived,
            Qt::DirectConnection);
    // Connections of the default kind from here on: a signal raised on another thread is queued to
    // the thread its receiver lives in, unlike the direct one above, which runs on the capture's
    // thread.
    connect(m_layerManager, &LayerManager::cameraFrameReady, this, &KorvantaEngine::cameraFrameReady);
    connect(m_audioManager, &AudioManager::audioCaptured, m_recordController, &RecordController::onAudioCaptured);
    connect(m_audioManager, &AudioManager::microphoneCaptured, m_recordController,
            &RecordController::onMicrophoneCaptured);
    connect(m_audioManager, &AudioManager::systemAudioEnabledChanged, this, &KorvantaEngine::systemAudioEnabledChanged);
    connect(m_audioManager, &AudioManager::microphoneEnabledChanged, this, &KorvantaEngine::microphoneEnabledChanged);
    connect(m_audioManager, &AudioManager::audioSourceModeChanged, this, &KorvantaEngine::audioSourceModeChanged);
    connect(m_audioManager, &AudioManager::soundMissingChanged, this, &KorvantaEngine::soundMissingChanged);
    connect(m_recordController, &RecordController::recordStatusChanged, this, &KorvantaEngine::recordStatusChanged);
    connect(m_recordController, &RecordController::recordQualityChanged, this, &KorvantaEngine::recordQualityChanged);
    connect(m_recordController, &RecordController::recordFpsChanged, this, &KorvantaEngine::recordFpsChanged);
    connect(m_recordController, &RecordController::recordOutputDirChanged, this,
            &KorvantaEngine::recordOutputDirChanged);
    // Goes to a method rather than straight to the engine's signal, because the formatted text has
    // to follow each change.
    connect(m_recordController, &RecordController::recordDurationChanged, this, &KorvantaEngine::relayDuration);
    connect(m_recordController, &RecordController::outputSizeChanged, this, &KorvantaEngine::outputSizeChanged);
    connect(m_recordController, &RecordController::recordStoppedDueToDiskSpace, this,
            &KorvantaEngine::recordStoppedDueToDiskSpace);
    connect(m_recordController, &RecordController::hideTaskbarOnRecordChanged, this,
            &KorvantaEngine::hideTaskbarOnRecordChanged);
    connect(m_recordController, &RecordController::hideDesktopIconsOnRecordChanged, this,
            &KorvantaEngine::hideDesktopIconsOnRecordChanged);
    connect(m_recordController, &RecordController::encoderError, this, &KorvantaEngine::encoderError);
    connect(m_windowHoverTracker, &WindowHoverTracker::hoveredWindowInfoChanged, this,
            &KorvantaEngine::hoveredWindowInfoChanged);
    connect(m_windowHoverTracker, &WindowHoverTracker::isEnabledChanged, this,
            &KorvantaEngine::isWindowHoverTrackingEnabledChanged);
    connect(m_zoomEventTracker, &ZoomEventTracker::enabledChanged, this, &KorvantaEngine::recordZoomEventEnabledChanged);
}

// Listeners connected directly to recordDurationChanged run before the text is renewed and still
// read the former one there; recordDurationStringChanged tells when the new text is in place.
void KorvantaEngine::relayDuration()
{
    emit recordDurationChanged();
    setRecordDurationString(StringUtils::formatDurationFromMs(m_recordController->recordDuration()));
}

// Converted by number, so the engine's enum must keep the values of the controller's. The audio
// source mode and the recording quality depend on the same match, in their getters and their
// setters.
KorvantaEngine::RecordStatus KorvantaEngine::recordStatus() const
{
    return RecordStatus(m_recordController->recordStatus());
}

LayerListModel* KorvantaEngine::layerListModel() const
{
    return m_layerManager->layerListModel();
}

QSize KorvantaEngine::outputSize() const
{
    return m_recordController->outputSize();
}

// Emits nothing itself: outputSizeChanged follows when the controller raises its own signal. The
// other setters that forward to a manager work the same way.
void KorvantaEngine::setOutputSize(const QSize& size)
{
    m_recordController->setOutputSize(size);
}

bool KorvantaEngine::systemAudioEnabled() const
{
    return m_audioManager->systemAudioEnabled();
}

void KorvantaEngine::setSystemAudioEnabled(bool enabled)
{
    m_audioManager->setSystemAudioEnabled(enabled);
}

KorvantaEngine::AudioSourceMode KorvantaEngine::audioSourceMode() const
{
    return AudioSourceMode(m_audioManager->audioSourceMode());
}

void KorvantaEngine::setAudioSourceMode(AudioSourceMode mode)
{
    m_audioManager->setAudioSourceMode(AudioManager::AudioSourceMode(mode));
}

int KorvantaEngine::recordFps() const
{
    return m_recordController->recordFps();
}

void KorvantaEngine::setRecordFps(int fps)
{
    m_recordController->setRecordFps(fps);
}

WindowListModel* KorvantaEngine::windowListModel() const
{
    return m_deviceManager->windowListModel();
}

ScreenListModel* KorvantaEngine::screenListModel() const
{
    return m_deviceManager->screenListModel();
}

CameraListModel* KorvantaEngine::cameraListModel() const
{
    return m_deviceManager->cameraListModel();
}

AudioOutputDeviceListModel* KorvantaEngine::audioOutputDeviceListModel() const
{
    return m_deviceManager->audioOutputDeviceListModel();
}

AudioAppSourceListModel* KorvantaEngine::audioAppSourceListModel() const
{
    return m_deviceManager->audioAppSourceListModel();
}

MicrophoneListModel* KorvantaEngine::microphoneListModel() const
{
    return m_deviceManager->microphoneListModel();
}

BackgroundListModel* KorvantaEngine::backgroundListModel() const
{
    return m_deviceManager->backgroundListModel();
}

bool KorvantaEngine::microphoneEnabled() const
{
    return m_audioManager->microphoneEnabled();
}

bool KorvantaEngine::soundMissing() const
{
    return m_audioManager->soundMissing();
}

void KorvantaEngine::setMicrophoneEnabled(bool enabled)
{
    m_audioManager->setMicrophoneEnabled(enabled);
}

WindowInfo* KorvantaEngine::hoveredWindowInfo() const
{
    return m_windowHoverTracker->hoveredWindowInfo();
}

bool KorvantaEngine::isWindowHoverTrackingEnabled() const
{
    return m_windowHoverTracker->isEnabled();
}

// In milliseconds; relayDuration() formats this same value for the text.
qlonglong KorvantaEngine::recordDuration() const
{
    return m_recordController->recordDuration();
}

// Equal text is dropped here, so duration updates that format alike raise no further signal.
void KorvantaEngine::setRecordDurationString(const QString& text)
{
    if (m_recordDurationString == text)
        return;
    m_recordDurationString = text;
    emit recordDurationStringChanged();
}

QString KorvantaEngine::recordOutputDir() const
{
    return m_recordController->recordOutputDir();
}

// A blank folder reaches the controller as an empty string.
void KorvantaEngine::setRecordOutputDir(const QString& dir)
{
    const QString normalized = normalizedRecordOutputDir(dir);
    // Compared with the input before trimming, so a change of outer spaces alone is logged too.
    if (normalized != dir)
        qDebug() << "[Engine] recordOutputDir 路径规范化:" << dir << "->" << normalized;
    m_recordController->setRecordOutputDir(normalized);
}

QString KorvantaEngine::normalizedRecordOutputDir(const QString& input)
{
    const QString s = input.trimmed();
    if (s.isEmpty())
        return {};
    // The scheme counts in upper case too; anything without it is taken to be a path already.
    if (!s.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return s;
    const QUrl url(s, QUrl::TolerantMode);
    if (url.isValid() && !url.toLocalFile().isEmpty())
        return url.toLocalFile();
    if (url.isValid() && !url.host(QUrl::FullyDecoded).isEmpty()) {
        QString path = url.path(QUrl::FullyDecoded);
        // The format below puts in its own slash, so those of the path go first: host nas with
        // /clips gives //nas/clips, not //nas//clips.
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        return QStringLiteral("//%1/%2").arg(url.host(QUrl::FullyDecoded), path);
    }
    QString rest = s.mid(7);
    if (rest.startsWith(QLatin1String("//")))
        rest.remove(0, 2);
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return QStringLiteral("//") + rest;
}

bool KorvantaEngine::recordZoomEventEnabled() const
{
    return m_zoomEventTracker->enabled();
}

void KorvantaEngine::setRecordZoomEventEnabled(bool enabled)
{
    m_zoomEventTracker->setEnabled(enabled);
}

KorvantaEngine::RecordQuality KorvantaEngine::recordQuality() const
{
    return RecordQuality(m_recordController->recordQuality());
}

void KorvantaEngine::setRecordQuality(RecordQuality quality)
{
    m_recordController->setRecordQuality(RecordController::RecordQuality(quality));
}

bool KorvantaEngine::hideTaskbarOnRecord() const
{
    return m_recordController->hideTaskbarOnRecord();
}

void KorvantaEngine::setHideTaskbarOnRecord(bool hide)
{
    m_recordController->setHideTaskbarOnRecord(hide);
}

bool KorvantaEngine::hideDesktopIconsOnRecord() const
{
    return m_recordController->hideDesktopIconsOnRecord();
}

void KorvantaEngine::setHideDesktopIconsOnRecord(bool hide)
{
    m_recordController->setHideDesktopIconsOnRecord(hide);
}

// The constructor asks for screens, cameras and sound sources but not for windows; this is the
// engine's only request for them.
void KorvantaEngine::refreshAvailableWindows()
{
    m_deviceManager->refreshAvailableWindows();
}

void KorvantaEngine::refreshAvailableScreens()
{
    m_deviceManager->refreshAvailableScreens();
}

void KorvantaEngine::refreshAvailableCameras()
{
    m_deviceManager->refreshAvailableCameras();
}

void KorvantaEngine::refreshAvailableAudioOutputDevices()
{
    m_deviceManager->refreshAvailableAudioOutputDevices();
}

void KorvantaEngine::refreshAvailableAudioApps()
{
    m_deviceManager->refreshAvailableAudioApps();
}

void KorvantaEngine::refreshAvailableMicrophones()
{
    m_deviceManager->refreshAvailableMicrophones();
}

void KorvantaEngine::startWindowHoverTracking(int intervalMs)
{
    m_windowHoverTracker->startTracking(intervalMs);
}

void KorvantaEngine::stopWindowHoverTracking()
{
    m_windowHoverTracker->stopTracking();
}

// Any status but idle refuses. The refusal is logged and handed to onFailure here, so a caller
// only returns false and must not report it again.
bool KorvantaEngine::passesIdleGate(const char* refusalText, const QJSValue& onFailure) const
{
    if (m_recordController->recordStatus() == RecordController::RecordStatus_Idle)
        return true;
    // The refusal texts hold Chinese characters, so their bytes have to be read as UTF-8.
    const QString text = QString::fromUtf8(refusalText);
    qWarning() << "[Engine]" << text;
    QmlCallback::call(onFailure, {text});
    return false;
}

bool KorvantaEngine::addScreenLayer(int screenIndex, QString layerName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!passesIdleGate("仅空闲时可添加屏幕源，当前正在录制", onFailure))
        return false;
    const bool added = m_layerManager->addScreenLayer(screenIndex, layerName, onSuccess, onFailure);
    // A failed add leaves the tracker as it was. A second screen gets here while the tracker may
    // be running already, so startTracking() has to bear repeated calls.
    if (added)
        m_zoomEventTracker->startTracking();
    return added;
}

bool KorvantaEngine::addScreenRegionLayer(int screenIndex, int x, int y, int width, int height, QString layerName,
                                          QString windowName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!passesIdleGate("仅空闲时可添加区域源，当前正在录制", onFailure))
        return false;
    const bool added = m_layerManager->addScreenRegionLayer(screenIndex, x, y, width, height, layerName, windowName,
                                                            onSuccess, onFailure);
    if (added)
        m_zoomEventTracker->startTracking();
    return added;
}

// Passes the same gate as the screens but leaves the zoom tracker alone, which only screen and
// region layers start.
bool KorvantaEngine::addCameraLayer(QString cameraDeviceId, QString layerName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!passesIdleGate("仅空闲时可添加摄像头源，当前正在录制", onFailure))
        return false;
    return m_layerManager->addCameraLayer(cameraDeviceId, layerName, onSuccess, onFailure);
}

// No idle gate here, nor in removeAllCameraLayer(): the engine lets images be added and cameras
// removed in any status.
bool KorvantaEngine::addImageLayer(int type, QString id, QString imagePath, QString color, QString layerName)
{
    return m_layerManager->addImageLayer(type, id, imagePath, color, layerName);
}

bool KorvantaEngine::removeAllScreenLayer(QJSValue onSuccess, QJSValue onFailure)
{
    if (!passesIdleGate("仅空闲时可移除屏幕源，当前正在录制", onFailure))
        return false;
    const bool removed = m_layerManager->removeAllScreenLayer(onSuccess, onFailure);
    // Tracking ends only with an empty list: if one other layer is left, the count is 1 and the
    // tracker runs on.
    if (removed && m_layerManager->layerListModel()->layerCount() == 0)
        m_zoomEventTracker->stopTracking();
    return removed;
}

void KorvantaEngine::removeAllCameraLayer()
{
    m_layerManager->removeAllCameraLayer();
}

// The flag is tested first, so after a failed start the controller is not even asked.
bool KorvantaEngine::prepareSound()
{
    return m_isInitialized && m_recordController->prepareSound();
}

void KorvantaEngine::releasePreparedSound()
{
    m_recordController->releasePreparedSound();
}

bool KorvantaEngine::startRecord(QJSValue onSuccess, QJSValue onFailure)
{
    // The captures must know the rate before the controller starts. setRecordFps() tells the
    // controller only, so a rate changed since the last recording is passed to the layer manager
    // here.
    m_layerManager->setCaptureFrameRate(m_recordController->recordFps());
    return m_recordController->startRecord(m_recordController->recordQuality(), -1, onSuccess, onFailure);
}

void KorvantaEngine::pauseRecord()
{
    m_recordController->pauseRecord();
}

void KorvantaEngine::resumeRecord()
{
    m_recordController->resumeRecord();
}

void KorvantaEngine::restartRecord()
{
    m_recordController->restartRecord();
}

// The engine leaves the layers and the zoom tracker as they are here; deleteRecord() is the call
// that also clears them.
void KorvantaEngine::stopRecord(QJSValue onSuccess, QJSValue onFailure)
{
    m_recordController->stopRecord(onSuccess, onFailure);
}

void KorvantaEngine::deleteRecord()
{
    // The controller is told to drop the recording before its layers are taken away. There is no
    // status check: the layers go even if nothing was being recorded.
    m_recordController->deleteRecord();
    m_layerManager->clearAllLayers();
    m_zoomEventTracker->stopTracking();
}

void KorvantaEngine::bringWindowToFront(qlonglong windowHwnd)
{
    m_systemController->bringWindowToFront(windowHwnd);
}

// Goes by the path alone and asks none of the managers.
bool KorvantaEngine::checkProjectResourcesExist(QString korvantaFilePath)
{
    return projectResourcesExist(korvantaFilePath);
}
