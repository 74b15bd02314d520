/*
 * Writes one recording into its own assets folder: a video file per non-image layer, a sound file
 * for system sound and one for the microphone where enabled, and a project file that names them.
 * initialize() makes the folders, start() builds and starts the encoders, the submit calls feed
 * them, and stop() ends them and saves the project. Frames may arrive on capture threads, so
 * m_frameMutex guards the recording flags, the clock, the encoder map and the queued news against
 * them. A frame never touches the layer list or project directly: it queues that work, which then
 * runs on the session's thread with the lock released. A layer of unknown size gets its encoder
 * from its first frame.
 */
#include "recording/RecordSession.h"

#include "recording/AudioEncoder.h"
#include "recording/EncoderConfig.h"
#include "capture/CaptureGeometry.h"
#include "capture/FrameData.h"
#include "recording/InitialLayerSnapshots.h"
#include "sources/LayerInfo.h"
#include "sources/LayerListModel.h"
#include "project/RecordMetadata.h"
#include "recording/RecordingBackground.h"
#include "recording/RecordingProjectName.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {
// A capture stamp further back than this is not taken as the frame's delivery delay.
constexpr qint64 kMaxDeliveryDelayMs = 1000;

// A default QSize is -1 x -1, so a size that was never set fails here just as 0 x 0 does.
bool hasArea(const QSize& size)
{
    return size.width() >= 1 && size.height() >= 1;
}
} // namespace

// Holds what differs between the system sound and the microphone, so that one set of functions
// serves both tracks. setPath points to the project setter that takes the track's file path.
struct RecordSession::AudioTrackTexts
{
    const char* fileName;
    void (RecordMetadata::*setPath)(const QString&);
    const char* initFailed;
    const char* lateStartFailed;
    const char* lateStarted;
    const char* output;
    const char* ready;
    const char* error;
    const char* finished;
    const char* startPrepare;
    const char* startTimeSet;
    const char* started;
};

// The values are matched to the fields by position, and nearly all are plain strings, so a swapped
// pair would still compile. Signal handlers keep references to these tables, which is why they are
// static and not built per session.
const RecordSession::AudioTrackTexts RecordSession::kSystemAudioTexts {
    "system_audio.m4a",
    &RecordMetadata::setAudioPath,
    "[Session] 音频编码器初始化失败",
    "[Session] 系统音频编码器延迟初始化后启动失败",
    "[Session] 系统音频编码器延迟初始化后已启动",
    "[Session] 系统音频编码器 输出:",
    "[Session] 音频编码器就绪:",
    "[Session] 音频编码错误:",
    "[Session] 系统音频编码完成",
    "[Session::start] [9/10] 准备启动音频编码器, m_audioEncoder=",
    "[Session::start]   音频编码器 setRecordStartTime 完成, 准备 start()",
    "[Session::start]   音频编码器已启动",
};

const RecordSession::AudioTrackTexts RecordSession::kMicrophoneTexts {
    "microphone.m4a",
    &RecordMetadata::setMicrophonePath,
    "[Session] 麦克风编码器初始化失败",
    "[Session] 麦克风编码器延迟初始化后启动失败",
    "[Session] 麦克风编码器延迟初始化后已启动",
    "[Session] 麦克风编码器 输出:",
    "[Session] 麦克风编码器就绪:",
    "[Session] 麦克风编码错误:",
    "[Session] 麦克风编码完成",
    "[Session::start] [9/10] 准备启动麦克风编码器, m_microphoneEncoder=",
    "[Session::start]   麦克风编码器 setRecordStartTime 完成, 准备 start()",
    "[Session::start]   麦克风编码器已启动",
};

RecordSession::RecordSession(QObject* parent)
    : QObject(parent)
    , m_metadata(new RecordMetadata(this))
{
    // Both tables must be in place before start() or initializeTrackEncoder() runs, as these read
    // texts without a null check, start() even for a track that has no encoder.
    m_systemAudio.texts = &kSystemAudioTexts;
    m_microphone.texts = &kMicrophoneTexts;
}

RecordSession::~RecordSession()
{
    // A session deleted while recording still ends its encoders and saves its project.
    if (m_isRecording)
        stop();
    // The encoders go before the folders are removed below, so none is left working on a file
    // inside them.
    m_microphone.encoder.reset();
    m_systemAudio.encoder.reset();
    {
        std::lock_guard lock(m_frameMutex);
        m_layerEncoders.clear();
    }
    // A session that never got through start() leaves no folder behind. Once a start has
    // succeeded, the files stay.
    if (!m_hasStarted)
        removeMadeFolders();
}

QString RecordSession::generateSessionId()
{
    // The first 8 of the UUID's 32 hex digits keep apart two sessions made within the same second.
    return QStringLiteral("session_%1_%2")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")),
             QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex().left(8)));
}

// Succeeds once per session. m_initialized is set only at the very end, so a failed call may be
// repeated, and it takes back the folders noted up to then when the assets folder or the project
// cannot be set up.
bool RecordSession::initialize(const QString& rootDir, const QSize& canvasSize, int frameRate)
{
    if (m_initialized) {
        qWarning() << "[Session] 已初始化";
        return false;
    }
    // Only folders that were absent before are noted, so that a later removal leaves alone those
    // that were there already.
    QStringList madeParents;
    if (!QDir(rootDir).exists()) {
        if (!QDir().mkpath(rootDir)) {
            qWarning() << "[Session] 无法创建根目录:" << rootDir;
            return false;
        }
        madeParents << rootDir;
    }
    m_sessionId = generateSessionId();
    m_canvasSize = canvasSize;
    // A rate of 0 or below becomes 1, so that no encoder or frame limiter is given a zero rate.
    m_frameRate = std::max(1, frameRate);

    const QDir root(rootDir);
    const QString assetsParent = root.filePath(QStringLiteral("assets"));
    if (!QDir(assetsParent).exists())
        madeParents << assetsParent;
    const QString assets = root.filePath(QStringLiteral("assets/%1").arg(m_sessionId));
    // Noted before the folders are made, because the failure branch below relies on these two
    // members to undo a half-finished attempt.
    m_madeParents = madeParents;
    // An assets folder that already exists is not this session's to delete, so its path is left
    // empty and removeMadeFolders() skips it.
    m_madeAssetsDir = QDir(assets).exists() ? QString() : assets;
    if (!QDir().mkpath(assets) || !m_metadata->initialize(m_sessionId, rootDir)) {
        qWarning() << "[Session] 无法创建资源目录:" << assets;
        removeMadeFolders();
        return false;
    }
    m_assetsDir = assets;
    m_metadata->setCanvasSize(canvasSize);
    m_metadata->setFrameRate(m_frameRate);
    m_initialized = true;
    qDebug() << "[Session] 初始化 会话:" << m_sessionId << "工程:" << m_metadata->metadataFilePath() << "资源:"
             << m_assetsDir;
    return true;
}

// Undoes what initialize() made. The check for an empty path matters, since a QDir built from an
// empty string means the current directory, which would then be deleted with its contents.
// Clearing both members at the end makes a second call do nothing.
void RecordSession::removeMadeFolders()
{
    // The session's own folder with everything in it; the folders above it only when empty.
    if (!m_madeAssetsDir.isEmpty())
        QDir(m_madeAssetsDir).removeRecursively();
    // Runs backwards because the root was noted before the assets folder inside it. rmdir()
    // refuses a folder with content, so the inner one has to go first.
    for (qsizetype i = m_madeParents.size() - 1; i >= 0; --i)
        QDir().rmdir(m_madeParents.at(i));
    m_madeAssetsDir.clear();
    m_madeParents.clear();
}

void RecordSession::setLayerListModel(LayerListModel* model)
{
    m_layerListModel = model;
}

// Set this before start(), which asks it for the device of each layer it makes an encoder for or
// notes as late. Capture threads use the answers kept by noteLateLayers() instead of calling it.
void RecordSession::setGetLayerDeviceCallback(LayerDeviceCallback callback)
{
    m_getLayerDevice = std::move(callback);
}

// A lower QP means finer quantisation, so better pictures and larger files. High has no case of
// its own: it takes the default of 18, as does an unknown value.
int RecordSession::qpForQuality(int quality)
{
    switch (quality) {
    case RecordQuality_Best:
        return 10;
    case RecordQuality_Medium:
        return 23;
    case RecordQuality_Low:
        return 28;
    default:
        return 18;
    }
}

// The value is copied into an encoder's config when that encoder is made, so encoders that already
// exist keep their old one.
void RecordSession::setRecordQuality(RecordQuality quality)
{
    m_qp = qpForQuality(quality);
    qDebug() << "[Session] 质量" << quality << "-> QP:" << m_qp;
}

// Looked at when the track's encoder is made. Switching it off later does not stop an encoder that
// is already there.
void RecordSession::setSystemAudioEnabled(bool enabled)
{
    m_systemAudio.enabled = enabled;
}

void RecordSession::setMicrophoneEnabled(bool enabled)
{
    m_microphone.enabled = enabled;
}

// Reads 0 whenever m_isRecording is false, which includes the time inside start() when the clock
// is already running.
qint64 RecordSession::currentTimestamp() const
{
    return m_isRecording ? m_clock.elapsedMs() : 0;
}

std::chrono::steady_clock::time_point RecordSession::clockOrigin() const
{
    // The clock reads the steady clock in milliseconds.
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_clock.originReading()));
}

void RecordSession::setMouseTrackPath(int screenIndex, const QString& path)
{
    m_metadata->setMouseTrackPath(screenIndex, path);
}

// Brings everything up while m_isRecording is still false, so frames that arrive meanwhile are
// turned away. False means that the session was not initialized, is already recording, or has no
// usable video layer.
bool RecordSession::start()
{
    qDebug() << "[Session::start] >>> 进入 start(), sessionId=" << m_sessionId;
    if (!m_initialized) {
        qWarning() << "[Session::start] 未初始化";
        return false;
    }
    qDebug() << "[Session::start] [1/10] 初始化状态检查通过";
    if (m_isRecording) {
        qWarning() << "[Session::start] 已在进行中";
        return false;
    }
    qDebug() << "[Session::start] [2/10] 录制状态检查通过";

    m_startTime = QDateTime::currentDateTime();
    qDebug() << "[Session::start] [3/10] 开始时间已记录:" << m_startTime.toString(Qt::ISODate);
    m_metadata->setStartTime(m_startTime);

    {
        std::lock_guard lock(m_frameMutex);
        m_clock.start();
    }
    // The same moment as the clock's start, read from two other clocks: the steady one is handed
    // to the sound encoders, the wall clock one is compared with the stamps of sound blocks.
    m_recordStartSteady = std::chrono::steady_clock::now();
    m_runningSinceMs = QDateTime::currentMSecsSinceEpoch();
    qDebug() << "[Session::start] [4/10] 高精度时间戳已记录";

    m_metadata->setProjectName(RecordingProjectName::make(m_layerListModel, m_startTime));

    qDebug() << "[Session::start] [6/10] 准备调用 recordInitialLayers()";
    recordInitialLayers();
    qDebug() << "[Session::start] [6/10] recordInitialLayers() 已完成";

    qDebug() << "[Session::start] [7/10] 准备调用 initializeLayerEncoders()";
    if (!initializeLayerEncoders()) {
        qWarning() << "[Session::start] [7/10] 图层编码器初始化失败";
        // Nothing runs from a failed start; the files of these encoders go with the
        // session's folder.
        std::lock_guard lock(m_frameMutex);
        m_layerEncoders.clear();
        m_clock.reset();
        return false;
    }
    qDebug() << "[Session::start] [7/10] initializeLayerEncoders() 成功, 编码器数量:" << m_layerEncoders.size();
    // Has to come after the encoders are made, since it notes the layers that got none, and before
    // frames are let in, since these look there for the name and device.
    noteLateLayers();

    qDebug() << "[Session::start] [8/10] 准备启动视频编码器";
    for (const auto& [layerId, entry] : m_layerEncoders) {
        qDebug() << "[Session::start]   启动视频编码器, layerId=" << layerId;
        entry->encoder->start();
        qDebug() << "[Session::start]   视频编码器已启动, layerId=" << layerId;
    }
    qDebug() << "[Session::start] [8/10] 所有视频编码器已启动";

    // A track has an encoder here only if it was initialized before the start. One initialized
    // later is started by initializeTrackEncoder() itself.
    for (AudioTrack* track : {&m_systemAudio, &m_microphone}) {
        qDebug() << track->texts->startPrepare << static_cast<const void*>(track->encoder.get());
        if (!track->encoder)
            continue;
        track->encoder->setRecordStartTime(m_recordStartSteady);
        qDebug() << track->texts->startTimeSet;
        track->encoder->start();
        qDebug() << track->texts->started;
    }
    qDebug() << "[Session::start] [9/10] 音频/麦克风编码器启动完毕";

    {
        // Opens the way for frames, last of all: a capture thread that sees the flag set also
        // finds the clock running and the encoders started.
        std::lock_guard lock(m_frameMutex);
        m_isRecording = true;
        m_isPaused = false;
    }
    m_hasStarted = true;
    m_finishedEncoders = 0;
    m_reportedErrors.clear();
    qDebug() << "[Session::start] [10/10] 状态已更新, 准备 emit recordingStarted()";
    qDebug() << "[Session::start] <<< start() 成功返回, sessionId=" << m_sessionId;
    return true;
}

void RecordSession::recordInitialLayers()
{
    InitialLayerSnapshots::record(m_layerListModel, m_metadata);
}

// Tries the size the layer reports, then, for a screen, the captured size of its display, then the
// canvas size when the screen index matches no display. Any other layer without a size gives an
// invalid QSize, which makes its encoder wait for the first frame.
QSize RecordSession::startSizeOf(const LayerInfo& layer) const
{
    if (hasArea(layer.videoSize()))
        return layer.videoSize();
    if (layer.layerType() != LayerType_Screen)
        return QSize();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (layer.screenIndex() >= 0 && layer.screenIndex() < screens.size()) {
        const QScreen* screen = screens.at(layer.screenIndex());
        return CaptureGeometry::displayCaptureSize(screen->size(), screen->devicePixelRatio());
    }
    return m_canvasSize;
}

// True when there is at least one non-image layer and no encoder failed. A screen of known size
// with a camera of unknown size gives true with one encoder made; a list of images alone gives
// false, and so does the first encoder that cannot be opened.
bool RecordSession::initializeLayerEncoders()
{
    if (!m_layerListModel) {
        qWarning() << "[Session] 图层列表未设置";
        return false;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    qInfo() << "[Session][DBG] initializeLayerEncoders 开始 图层数=" << m_layerListModel->layerCount();
    bool videoLayerMet = false;
    bool allMade = true;
    for (LayerInfo* layer : m_layerListModel->layers()) {
        if (!layer)
            continue;
        if (layer->layerType() == LayerType_Image) {
            // An image needs no encoder, and it does not count as a video layer for the result.
            RecordingBackground::apply(*layer, m_assetsDir, m_metadata);
            continue;
        }
        videoLayerMet = true;
        const QString id = layer->layerId();
        const QSize size = startSizeOf(*layer);
        if (!hasArea(size)) {
            if (layer->layerType() == LayerType_Camera)
                qInfo() << "[Session] 摄像头分辨率未就绪，等待首帧后创建编码器 layerId=" << id;
            else
                qInfo() << "[Session] 图层分辨率未知，等待首帧后创建编码器 layerId=" << id;
            continue;
        }
        void* device = layerDevice(id);
        const QSize encoded = CaptureGeometry::evenSize(size);
        qInfo() << "[Session][DBG] addLayerEncoder 开始 layerId=" << id << "type=" << int(layer->layerType())
                << "size=" << encoded.width() << "x" << encoded.height()
                << "d3d11Device=" << (device ? "有效" : "null") << "耗时" << elapsed.elapsed() << "ms";
        if (addLayerEncoder(id, encoded.width(), encoded.height(), layer->layerName(), device)) {
            qInfo() << "[Session][DBG] addLayerEncoder 完成 layerId=" << id << "耗时" << elapsed.elapsed() << "ms";
            continue;
        }
        // A layer whose size is known would stay without video; the start fails instead.
        qWarning() << "[Session] 添加编码器失败:" << id << "耗时" << elapsed.elapsed() << "ms";
        allMade = false;
        break;
    }
    qInfo() << "[Session][DBG] initializeLayerEncoders 完成 编码器数=" << m_layerEncoders.size() << "总耗时"
            << elapsed.elapsed() << "ms";
    return videoLayerMet && allMade;
}

// Changes the encoder map without the lock. That holds only because it runs within start() before
// m_isRecording is set, when takeFrame() returns before it looks at the map.
bool RecordSession::addLayerEncoder(const QString& layerId, int width, int height, const QString& layerName,
                                    void* device)
{
    if (m_layerEncoders.count(layerId)) {
        qWarning() << "[Session] 编码器已存在:" << layerId;
        return false;
    }
    m_metadata->setLayerVideoPath(layerId, layerVideoPath(layerId));
    std::unique_ptr<LayerEncoderEntry> entry = makeLayerEncoder(layerId, QSize(width, height), layerName, device);
    if (!entry)
        return false;
    m_layerEncoders.emplace(layerId, std::move(entry));
    return true;
}

// Called on the session's thread by start(), or on a capture's thread by createLateEncoder() with
// the lock released. It therefore works only on the new entry and on settings, and leaves the
// encoder map to its callers. Null means that the encoder could not be opened.
std::unique_ptr<LayerEncoderEntry> RecordSession::makeLayerEncoder(const QString& layerId, const QSize& size,
                                                                   const QString& layerName, void* device)
{
    auto entry = std::make_unique<LayerEncoderEntry>(layerId, layerVideoPath(layerId), m_frameRate);
    // Qt requires a child to live on its parent's thread, so an encoder made elsewhere starts
    // without a parent. moveToThread() also refuses an object that has one.
    const bool onOwnThread = QThread::currentThread() == thread();
    // A child of the session only so that it can be found among the session's objects; the
    // entry owns and deletes it. Made on a capture's thread, it lives on the session's as well
    // and becomes its child there.
    entry->encoder = std::make_unique<VideoEncoder>(onOwnThread ? this : nullptr);
    VideoEncoder* encoder = entry->encoder.get();
    if (!onOwnThread)
        encoder->moveToThread(thread());
    const QString path = entry->outputPath;
    // With the session as receiver, a signal emitted on another thread is queued to the session's
    // thread, so m_reportedErrors and m_finishedEncoders need no lock.
    connect(encoder, &VideoEncoder::encodingError, this,
            [this, path](const QString& error) { onEncodingError(path, error); });
    connect(encoder, &VideoEncoder::encodingFinished, this, &RecordSession::onEncodingFinished);

    EncoderConfig config;
    config.width = size.width();
    config.height = size.height();
    config.frameRate = m_frameRate;
    config.bitRate = m_bitRate;
    // Counted in frames: 30 is half a second at 60 fps and a full second at 30 fps.
    config.gopSize = 30;
    config.qp = m_qp;
    config.preset = QStringLiteral("fast");
    config.outputPath = path;
    config.useHardware = true;
    config.deviceHandle = device;
    config.sourceName = layerName;

    if (encoder->initialize(config)) {
        qDebug() << "[Session] 添加编码器:" << layerId << size.width() << "x" << size.height();
        return entry;
    }
    qWarning() << "[Session] 编码器初始化失败:" << layerId;
    return nullptr;
}

// Depends only on the folder and the layer id, so a path worked out again later names the same
// file. Error reports are told apart by this path.
QString RecordSession::layerVideoPath(const QString& layerId) const
{
    return QDir(m_assetsDir).filePath(LayerInfo::fileStemOf(layerId) + QStringLiteral(".mp4"));
}

// Null when the layer has no encoder yet. While recording, call it with the lock held, as a
// capture's thread may be adding an entry. The entry itself stays in place when others are added
// and lives until stop() clears the map.
LayerEncoderEntry* RecordSession::entryOf(const QString& layerId) const
{
    const auto it = m_layerEncoders.find(layerId);
    return it == m_layerEncoders.end() ? nullptr : it->second.get();
}

LayerInfo* RecordSession::layerOf(const QString& layerId) const
{
    return m_layerListModel ? m_layerListModel->getLayer(layerId) : nullptr;
}

void* RecordSession::layerDevice(const QString& layerId) const
{
    return m_getLayerDevice ? m_getLayerDevice(layerId) : nullptr;
}

// Copies names and devices of the video layers still without an encoder, so that a capture's
// thread need not read the layer list. The copy is built before the lock is taken, which keeps the
// device callback outside it.
void RecordSession::noteLateLayers()
{
    std::map<QString, LateLayer> late;
    if (m_layerListModel) {
        for (const LayerInfo* layer : m_layerListModel->layers()) {
            if (layer && layer->layerType() != LayerType_Image && !m_layerEncoders.count(layer->layerId()))
                late[layer->layerId()] = {layer->layerName(), layerDevice(layer->layerId())};
        }
    }
    std::lock_guard lock(m_frameMutex);
    m_lateLayers = std::move(late);
}

// May be called on any thread. A null frame is ignored.
void RecordSession::submitLayerFrame(const QString& layerId, FrameData* frame)
{
    if (!frame)
        return;
    std::unique_lock lock(m_frameMutex);
    // The lock goes along by reference because createLateEncoder() releases it while an encoder
    // opens and takes it again before returning.
    takeFrame(layerId, *frame, lock);
    // What the frame changed of what the GUI shows reaches it without the lock held.
    std::vector<std::function<void()>> news;
    // Takes all that is queued, which can include news another layer's thread left while the lock
    // was free. Whoever takes an entry runs it, so each runs once.
    news.swap(m_news);
    lock.unlock();
    const bool onOwnThread = QThread::currentThread() == thread();
    // On the session's own thread the work is done before this call returns. From another thread
    // it is queued with the session as context, so Qt drops it if the session is deleted first.
    for (std::function<void()>& work : news) {
        if (onOwnThread)
            work();
        else
            QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    }
}

void RecordSession::takeFrame(const QString& layerId, FrameData& frame, std::unique_lock<std::mutex>& lock)
{
    if (!m_isRecording || m_isPaused)
        return;
    LayerEncoderEntry* entry = entryOf(layerId);
    // A layer without an encoder gets one from this very frame. The pause flag is read a second
    // time afterwards because the lock was free in between; a recording that ended meanwhile comes
    // back as null.
    if (entry)
        noteFrameSize(*entry, frame.size());
    else if (!(entry = createLateEncoder(layerId, frame.size(), lock)) || m_isPaused)
        return;
    // The limiter decides by capture time, not arrival time, whether the frame still has a slot at
    // the session's frame rate.
    const std::optional<qint64> placed = entry->limiter.place(recordingTimeOf(frame.timestampMs()));
    if (!placed || *placed < 0)
        return; // its slot is taken, or it was taken before the recording started
    entry->encoder->submitFrame(&frame, *placed);
    ++entry->framesSubmitted;
}

// With the clock at 5000 ms and a frame stamped 40 ms ago the result is 4960. With the clock at 20
// ms and a delay of 50 ms it is -30, a frame from before the start. A frame without a stamp, with
// one in the future or with one more than 1000 ms old gets the present time.
qint64 RecordSession::recordingTimeOf(qint64 capturedAtMs) const
{
    // The time the frame spent on its way here is taken off, as it is for sound blocks.
    const qint64 now = currentTimestamp();
    if (capturedAtMs <= 0)
        return now;
    const qint64 delay = QDateTime::currentMSecsSinceEpoch() - capturedAtMs;
    return delay >= 0 && delay <= kMaxDeliveryDelayMs ? now - delay : now;
}

// Makes and starts the encoder of a layer that had none at the start. The lock is held on entry
// and on return but not in between, so everything read before the gap is checked again after it.
LayerEncoderEntry* RecordSession::createLateEncoder(const QString& layerId, const QSize& frameSize,
                                                    std::unique_lock<std::mutex>& lock)
{
    // While the encoder opens, further frames of the same layer are dropped here. Without the set,
    // two threads could open two encoders on one file.
    if (!hasArea(frameSize) || m_lateEncodersInMaking.count(layerId))
        return nullptr;
    const auto known = m_lateLayers.find(layerId);
    // A layer that was not in the list at the start is unknown here: its id serves as the name,
    // and it gets no device.
    const QString name = known != m_lateLayers.end() ? known->second.name : layerId;
    void* device = known != m_lateLayers.end() ? known->second.device : nullptr;
    announceVideoSize(layerId, frameSize);
    const QSize even = CaptureGeometry::evenSize(frameSize);
    // Opening an encoder takes a while: the other layers' frames go on meanwhile.
    m_lateEncodersInMaking.insert(layerId);
    lock.unlock();
    std::unique_ptr<LayerEncoderEntry> made = makeLayerEncoder(layerId, even, name, device);
    lock.lock();
    m_lateEncodersInMaking.erase(layerId);
    if (!made) {
        qWarning() << "[Session] 延迟创建编码器失败:" << layerId << even.width() << "x" << even.height();
        const QString path = layerVideoPath(layerId);
        // Reported on the session's thread. The layer's next frame tries again, but
        // onEncodingError() passes on only the first error of a path.
        tellSessionThread([this, path] { onEncodingError(path, QStringLiteral("编码器初始化失败")); });
        return nullptr;
    }
    if (!m_isRecording) {
        // The recording ended meanwhile: the file belongs to none.
        const QString path = made->outputPath;
        // The encoder is deleted before the file is removed, so that it no longer holds the file.
        // The path is copied beforehand because it goes with the entry.
        made.reset();
        QFile::remove(path);
        return nullptr;
    }
    made->encoder->start();
    // A pause() that came while the encoder was opening could not reach it, since it was not yet
    // in the map. From here on resume() finds it there like the others.
    if (m_isPaused)
        made->encoder->pause();
    LayerEncoderEntry* entry = made.get();
    m_layerEncoders.emplace(layerId, std::move(made));
    const QString path = entry->outputPath;
    // By the time the news runs, stop() may have deleted the encoder; the QPointer is then null
    // and the parent is left unset.
    QPointer<VideoEncoder> encoder(entry->encoder.get());
    tellSessionThread([this, layerId, path, encoder] {
        m_metadata->setLayerVideoPath(layerId, path);
        if (encoder && !encoder->parent())
            encoder->setParent(this);
    });
    qInfo() << "[Session] 延迟创建并启动编码器:" << layerId << even.width() << "x" << even.height();
    return entry;
}

// Passes on the frame's size as it came, not rounded to even. The layer is looked up by id only
// when the work runs, so one removed in the meantime is skipped.
void RecordSession::announceVideoSize(const QString& layerId, const QSize& size)
{
    tellSessionThread([this, layerId, size] {
        if (LayerInfo* layer = layerOf(layerId))
            layer->setVideoSize(size);
    });
}

// Only queues the work; submitLayerFrame() hands it out once the lock is released. Call it with
// the lock held, since capture threads share the queue.
void RecordSession::tellSessionThread(std::function<void()> work)
{
    m_news.push_back(std::move(work));
}

// Tells the layer list when the frame size moves away from the encoder's size, changes again or
// returns to it, and stays silent while it is steady. entry.frameSize remembers the last deviating
// size and is invalid while frames fit.
void RecordSession::noteFrameSize(LayerEncoderEntry& entry, const QSize& frameSize)
{
    if (!hasArea(frameSize))
        return;
    // The encoder keeps its size for the whole file and scales frames of another size into
    // it, so what was written before a size change stays whole.
    const EncoderConfig& config = entry.encoder->config();
    const QSize even = CaptureGeometry::evenSize(frameSize);
    const int width = even.width();
    const int height = even.height();
    // For a 1920x1080 encoder, 1922x1080 still counts as equal, while 1280x720 is a change:
    // announced and logged on its first frame, silent on the next. Back at 1920x1080, the invalid
    // size differs from the remembered one, so the return is announced too.
    const bool changed = std::abs(width - config.width) > 2 || std::abs(height - config.height) > 2;
    const QSize seen = changed ? QSize(width, height) : QSize();
    if (seen == entry.frameSize)
        return;
    entry.frameSize = seen;
    announceVideoSize(entry.layerId, frameSize);
    if (changed)
        qWarning() << "[Session] 帧尺寸变更:" << config.width << "x" << config.height << "->" << width << "x"
                   << height << "缩放到编码器尺寸 layerId=" << entry.layerId;
}

bool RecordSession::initializeAudioEncoder(const AudioFormat& format)
{
    return initializeTrackEncoder(m_systemAudio, format);
}

bool RecordSession::initializeMicrophoneEncoder(const AudioFormat& format)
{
    return initializeTrackEncoder(m_microphone, format);
}

// Works before the start as well as during a recording. A disabled track counts as success and
// gets no encoder, so its sound is dropped later on.
bool RecordSession::initializeTrackEncoder(AudioTrack& track, const AudioFormat& format)
{
    if (!track.enabled)
        return true;
    const AudioTrackTexts& texts = *track.texts;
    // A repeated call replaces the earlier encoder, which must be gone before the new one opens
    // the same file.
    track.encoder.reset();
    // A child only to be found among the session's objects; the track owns it.
    auto encoder = std::make_unique<AudioEncoder>(this);
    track.outputPath = QDir(m_assetsDir).filePath(QLatin1String(texts.fileName));
    const QString path = track.outputPath;
    connect(encoder.get(), &AudioEncoder::initialized, this, [&texts](bool success, const QString& codecName) {
        if (success)
            qDebug() << texts.ready << codecName;
        else
            qWarning() << texts.initFailed;
    });
    connect(encoder.get(), &AudioEncoder::encodingError, this, [this, &texts, path](const QString& error) {
        qWarning() << texts.error << error;
        onEncodingError(path, error);
    });
    connect(encoder.get(), &AudioEncoder::encodingFinished, this, [this, &texts] {
        qDebug() << texts.finished;
        onEncodingFinished();
    });

    AudioEncoderConfig config;
    // Describes the file to write. The format of the captured sound is handed to initialize()
    // separately and may differ.
    config.sampleRate = 48000;
    config.channels = 2;
    config.bitRate = 192000;
    config.outputPath = path;
    config.useAAC = true;
    (m_metadata->*texts.setPath)(path);

    // On failure the new encoder is deleted on return and the track stays empty, so
    // submitTrackData() ignores its blocks.
    if (!encoder->initialize(config, format)) {
        qWarning() << texts.initFailed;
        return false;
    }
    // A late encoder is given the recording's own start time, not the present one, so that its
    // sound is measured from the same origin as an encoder started with the recording.
    if (m_isRecording) {
        encoder->setRecordStartTime(m_recordStartSteady);
        if (!encoder->start()) {
            qWarning() << texts.lateStartFailed;
            encoder->disconnect(this); // its finish on deletion is no finish of this recording
            return false;
        }
        qDebug() << texts.lateStarted;
    }
    track.encoder = std::move(encoder);
    qDebug() << texts.output << path;
    return true;
}

void RecordSession::submitAudioData(const AudioData& audioData)
{
    submitTrackData(m_systemAudio, audioData);
}

void RecordSession::submitMicrophoneData(const AudioData& audioData)
{
    submitTrackData(m_microphone, audioData);
}

// Takes no lock, so it has to run on the thread that starts, pauses and stops the session.
void RecordSession::submitTrackData(AudioTrack& track, const AudioData& audioData)
{
    if (!m_isRecording || !track.encoder)
        return;
    // Blocks are stamped when their sound was made, and often come later: what was made while
    // the clock ran belongs to the recording whenever it comes (the end of a stop's tail as
    // well), what was made before the start or while paused does not.
    AudioData block = audioData;
    // A block that arrives during a pause is kept only as far as it was made before it; without a
    // stamp this cannot be told, and it is dropped. With the clock halted at 10000 ms, a block
    // arriving 300 ms into the pause is submitted with 10300.
    if (m_isPaused) {
        if (block.timestampMs <= 0 || !keepFramesUntil(block, m_pausedAtMs))
            return;
        // The clock as it would read, had it gone on: the encoder places the block by its stamp.
        track.encoder->submitAudioData(block, m_clock.elapsedMs() + (QDateTime::currentMSecsSinceEpoch() - m_pausedAtMs));
        return;
    }
    // m_runningSinceMs is the start or the latest resume, so this also cuts off sound made during
    // a pause. A block without a stamp is taken whole.
    if (block.timestampMs > 0 && !keepFramesFrom(block, m_runningSinceMs))
        return;
    track.encoder->submitAudioData(block, currentTimestamp());
}

// The stamp marks the end of a block. Take 480 frames at 48000 Hz stamped 4 ms after the limit:
// 192 frames are too late, the first 288 stay, and the stamp moves back to the limit. Stamped 10
// ms after it, nothing is left and the result is false.
bool RecordSession::keepFramesUntil(AudioData& block, qint64 untilMs)
{
    const qint64 excessMs = block.timestampMs - untilMs;
    if (excessMs <= 0)
        return true;
    const qint64 frames = block.sampleCount - excessMs * block.sampleRate / 1000;
    if (frames <= 0)
        return false;
    // Cutting the end off the buffer removes whole frames only when the channels are interleaved.
    // Other blocks pass uncut.
    if (!block.isNonInterleaved) {
        block.data.truncate(qsizetype(frames) * block.channels * (block.bitsPerSample / 8));
        block.updateSampleCount();
        block.timestampMs = untilMs;
    }
    return true;
}

// The counterpart for the beginning: of 480 frames at 48000 Hz stamped 6 ms after the limit, the
// last 288 stay. The stamp needs no change, as the end of the block does not move. A block that
// ends at or before the limit is refused.
bool RecordSession::keepFramesFrom(AudioData& block, qint64 fromMs)
{
    const qint64 keptMs = block.timestampMs - fromMs;
    if (keptMs <= 0)
        return false;
    const qint64 frames = keptMs * block.sampleRate / 1000;
    if (frames < block.sampleCount && !block.isNonInterleaved) {
        const qsizetype frameBytes = qsizetype(block.channels) * (block.bitsPerSample / 8);
        block.data = block.data.right(qsizetype(frames) * frameBytes);
        block.updateSampleCount();
    }
    return true;
}

// pause() and resume() call this with the lock held. stop() calls it without, after clearing
// m_isRecording, when no frame can add an entry any more.
void RecordSession::forEachEncoder(void (VideoEncoder::*video)(), void (AudioEncoder::*sound)())
{
    // Layers in map order, then system sound, then microphone.
    for (const auto& [layerId, entry] : m_layerEncoders)
        (entry->encoder.get()->*video)();
    for (AudioTrack* track : {&m_systemAudio, &m_microphone}) {
        if (track->encoder)
            (track->encoder.get()->*sound)();
    }
}

void RecordSession::pause()
{
    std::lock_guard lock(m_frameMutex);
    if (!m_isRecording || m_isPaused)
        return;
    // Flag, clock and encoders change under one lock, so a frame sees the session either running
    // or fully paused. The wall clock time kept here is the limit for sound blocks that arrive
    // late.
    m_isPaused = true;
    m_clock.pause();
    m_pausedAtMs = QDateTime::currentMSecsSinceEpoch();
    forEachEncoder(&VideoEncoder::pause, &AudioEncoder::pause);
    qDebug() << "[Session] 暂停";
}

void RecordSession::resume()
{
    std::lock_guard lock(m_frameMutex);
    if (!m_isRecording || !m_isPaused)
        return;
    m_clock.resume();
    // Moves the lower limit for sound to this moment, so that blocks made during the pause are cut
    // off although they arrive after it.
    m_runningSinceMs = QDateTime::currentMSecsSinceEpoch();
    m_isPaused = false;
    forEachEncoder(&VideoEncoder::resume, &AudioEncoder::resume);
    qDebug() << "[Session] 恢复";
}

// False means either that nothing was recording or that the project file could not be saved. In
// the second case the encoders are stopped and deleted all the same.
bool RecordSession::stop()
{
    {
        // From here no frame reaches an encoder, and the encoders are this thread's alone.
        std::lock_guard lock(m_frameMutex);
        if (!m_isRecording)
            return false;
        // End time and duration are taken before the encoders stop, so the time these need to
        // finish is not counted, and before the clock is reset below.
        m_metadata->setEndTime(QDateTime::currentDateTime());
        m_metadata->setDuration(m_clock.elapsedMs());
        m_isRecording = false;
        m_isPaused = false;
    }
    // Runs without the lock, so capture threads are not held up while the encoders finish: they
    // find m_isRecording false and leave at once.
    forEachEncoder(&VideoEncoder::stop, &AudioEncoder::stop);
    // An encoder made late on a capture's thread is in the project even when the word of it has
    // not come here yet.
    for (const auto& [layerId, entry] : m_layerEncoders)
        m_metadata->setLayerVideoPath(layerId, entry->outputPath);
    const bool saved = m_metadata->save();
    if (!saved)
        qWarning() << "[Session] 工程文件保存失败:" << m_metadata->metadataFilePath();

    std::lock_guard lock(m_frameMutex);
    m_clock.reset();
    m_layerEncoders.clear();
    m_systemAudio.encoder.reset();
    m_microphone.encoder.reset();
    return saved;
}

// Passes on the first error of each file only, so an encoder that fails on frame after frame is
// reported once per recording; start() clears the set.
void RecordSession::onEncodingError(const QString& outputPath, const QString& error)
{
    if (m_reportedErrors.contains(outputPath))
        return;
    m_reportedErrors.insert(outputPath);
    qWarning() << "[Session] 编码器出错:" << outputPath << error;
    emit encoderError(outputPath, error);
}

// Compares with the encoders that exist at this moment, so one made late raises the number to
// reach.
void RecordSession::onEncodingFinished()
{
    ++m_finishedEncoders;
    if (m_finishedEncoders == encoderCount())
        qDebug() << "[Session] 所有编码器已完成";
}

int RecordSession::encoderCount() const
{
    return int(m_layerEncoders.size()) + (m_systemAudio.encoder ? 1 : 0) + (m_microphone.encoder ? 1 : 0);
}
