/*
 * Builds the recording's layers from checked requests: an add method refuses a bad one, puts a
 * record into the layer list and, for a screen or camera, starts a capture. A failed start takes
 * the record out again. Screen starts block and give their result at once, while a camera is
 * confirmed later by its first frame. The two capture lists hold started captures, and the limits
 * of one screen and one camera are checked against them, not against the layer list. Frames run on
 * the capture's thread through handOver, so a capture must be stopped before it is released.
 */
#include "sources/LayerManager.h"

#include "sources/BackgroundListModel.h"
#include "capture/CameraCapture.h"
#include "capture/CaptureGeometry.h"
#include "capture/FrameData.h"
#include "project/RecordMetadata.h"
#include "capture/ScreenCapture.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMutex>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace {

const QString kScreenTaken = QStringLiteral("屏幕捕获源只能添加1个，已存在屏幕捕获源（全屏录制和区域录制互斥）");
const QString kCaptureNotCreated = QStringLiteral("创建屏幕捕获实例失败");
const QString kCameraFailed = QStringLiteral("摄像头启动失败，可能被其他应用占用或不支持当前配置");
const char* const kScreenFailureWarning = "[LayerManager] 屏幕捕获失败 layerId=";
const char* const kRegionFailureWarning = "[LayerManager] 屏幕区域捕获失败 layerId=";
// Stands in when a capture fails to start without giving a reason; the next text does the same for
// a region.
const QString kScreenStartFailed = QStringLiteral("屏幕捕获启动失败，当前环境可能不支持屏幕录制");
const QString kRegionStartFailed = QStringLiteral("屏幕区域捕获启动失败，当前环境可能不支持屏幕录制");

void callSuccess(const QJSValue& onSuccess)
{
    // A default QJSValue is undefined and not callable, so callers may leave the callbacks out.
    if (onSuccess.isCallable())
        onSuccess.call();
}

void callFailure(const QJSValue& onFailure, const QString& message)
{
    if (onFailure.isCallable())
        onFailure.call({message});
}

// The result is false in all cases, so a caller can log, report and leave in one return statement.
bool refuse(const QString& message, const QJSValue& onFailure)
{
    qWarning() << "[LayerManager]" << message;
    callFailure(onFailure, message);
    return false;
}

// Device-independent size times the ratio, each side rounded half away from zero.
QSize pixelSizeOf(const QScreen* screen)
{
    // A 1536x864 screen at ratio 1.25 gives 1920x1080, the units in which a region is checked.
    const qreal ratio = screen->devicePixelRatio();
    return QSize(qRound(screen->size().width() * ratio), qRound(screen->size().height() * ratio));
}

// The first reason a capture gives during its start; the capture may report from its worker.
struct StartFailure
{
    void note(const QString& reason)
    {
        QMutexLocker lock(&mutex);
        // An empty reason does not take the slot, so a later one with text is still kept.
        if (first.isEmpty())
            first = reason;
    }
    QString firstReason()
    {
        QMutexLocker lock(&mutex);
        return first;
    }

    QMutex mutex;
    QString first;
};

// Stops each capture and cuts it off from the manager before it goes.
template<typename Capture>
void releaseCaptures(QList<Capture*>& captures, QObject* manager, bool deferred)
{
    // The manager is cut off here only as a receiver. The frame connections have the capture
    // itself as their context and survive this disconnect, so it is stop() that has to end the
    // frames.
    for (Capture* capture : std::as_const(captures)) {
        capture->stop();
        QObject::disconnect(capture, nullptr, manager, nullptr);
        if (deferred)
            capture->deleteLater();
        else
            delete capture;
    }
    captures.clear();
}

} // namespace

LayerManager::LayerManager(QObject* parent)
    : QObject(parent)
    , m_layerListModel(new LayerListModel(this))
{
}

LayerManager::~LayerManager()
{
    // The layer list is a child object and still alive here, since QObject deletes children after
    // this body. Captures have to stop now, because their threads call handOver on this manager.
    clearAllLayers();
}

void LayerManager::setBackgroundListModel(BackgroundListModel* model)
{
    // Not owned: the QPointer turns null if the model is destroyed first, which
    // addDefaultImageLayerIfNeeded checks.
    m_backgroundListModel = model;
}

void LayerManager::setCaptureFrameRate(int fps)
{
    // Kept as well, because runScreenCaptureStart applies it before a start.
    m_captureFrameRate = fps;
    // Running captures take it too: a recording's frames are captured at its own rate.
    for (ScreenCapture* capture : std::as_const(m_screenCaptures))
        capture->setCaptureFps(fps);
}

void LayerManager::alignCaptureFrameGrid(std::chrono::steady_clock::time_point origin)
{
    // The origin is not stored, so a capture added after this call is not told of it.
    for (ScreenCapture* capture : std::as_const(m_screenCaptures))
        capture->alignFrameGrid(origin);
}

bool LayerManager::addScreenLayer(int screenIndex, const QString& layerName, const QJSValue& onSuccess,
                                  const QJSValue& onFailure)
{
    // Passing this check also proves the index valid, which addScreenTypeRecord relies on when it
    // looks the screen up.
    if (const QString refusal = screenRefusal(screenIndex); !refusal.isEmpty())
        return refuse(refusal, onFailure);
    const QString layerId = newLayerId(layerName);
    // Created before the record, so that a null capture leaves nothing in the layer list to undo.
    ScreenCapture* capture = ScreenCapture::create(this);
    if (!capture)
        return refuse(kCaptureNotCreated, onFailure);
    LayerInfo* layer = addScreenTypeRecord(
        layerId, layerName.isEmpty() ? QStringLiteral("屏幕 %1").arg(screenIndex) : layerName, screenIndex);

    QString reason;
    // The record is already listed while the start blocks. The capture joins m_screenCaptures on
    // success alone, so failScreenStart can delete it without leaving a dangling entry.
    if (!startScreenCapture(capture, screenIndex, layerId, kScreenFailureWarning, &reason))
        return failScreenStart(layer, capture, reason.isEmpty() ? kScreenStartFailed : reason, onFailure);
    qDebug() << "[LayerManager] 添加屏幕源 layerId=" << layerId;
    callSuccess(onSuccess);
    return true;
}

bool LayerManager::addScreenRegionLayer(int screenIndex, int x, int y, int width, int height, const QString& layerName,
                                        const QString& windowName, const QJSValue& onSuccess,
                                        const QJSValue& onFailure)
{
    if (const QString refusal = screenRefusal(screenIndex); !refusal.isEmpty())
        return refuse(refusal, onFailure);
    // The checks run in order and the first that fails is the one reported. The smallest region
    // allowed is 1x1.
    if (width < 1 || height < 1)
        return refuse(QStringLiteral("无效的区域尺寸: width=%1, height=%2").arg(width).arg(height), onFailure);
    if (x < 0 || y < 0)
        return refuse(QStringLiteral("无效的区域坐标: x=%1, y=%2，坐标不能为负数").arg(x).arg(y), onFailure);
    const QSize screenPixels = pixelSizeOf(QGuiApplication::screens().at(screenIndex));
    // Added in 64 bits, because x = 2147483647 with width 1 would overflow an int and could slip
    // past the check. The edge is exclusive: on a 1920 wide screen, x = 1820 with width 100 gives
    // 1920 and passes, while x = 1821 gives 1921 and is refused.
    const qint64 right = qint64(x) + width;
    const qint64 bottom = qint64(y) + height;
    if (right > screenPixels.width()) {
        return refuse(QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域右边界 %1 超出屏幕宽度 %2")
                          .arg(right)
                          .arg(screenPixels.width()),
                      onFailure);
    }
    if (bottom > screenPixels.height()) {
        return refuse(QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域下边界 %1 超出屏幕高度 %2")
                          .arg(bottom)
                          .arg(screenPixels.height()),
                      onFailure);
    }
    const QString layerId = newLayerId(layerName);
    ScreenCapture* capture = ScreenCapture::create(this);
    if (!capture)
        return refuse(kCaptureNotCreated, onFailure);
    const QRect region(x, y, width, height);
    LayerInfo* layer = addScreenTypeRecord(
        layerId,
        layerName.isEmpty() ? QStringLiteral("屏幕区域 %1 (%2x%3)").arg(screenIndex).arg(width).arg(height) : layerName,
        screenIndex);
    // The rectangle is not passed to the capture. Its validity later tells
    // startStoppedScreenCaptures that this is a region layer.
    layer->setSourceRegion(region);
    layer->setWindowName(windowName);

    QString reason;
    if (!startScreenCapture(capture, screenIndex, layerId, kRegionFailureWarning, &reason))
        return failScreenStart(layer, capture, reason.isEmpty() ? kRegionStartFailed : reason, onFailure);
    qDebug() << "[LayerManager] 添加区域源 layerId=" << layerId << "屏幕:" << screenIndex << "区域:" << region
             << (windowName.isEmpty() ? QStringLiteral("(自定义区域)") : windowName);
    callSuccess(onSuccess);
    return true;
}

bool LayerManager::addCameraLayer(const QString& cameraDeviceId, const QString& layerName, const QJSValue& onSuccess,
                                  const QJSValue& onFailure)
{
    if (!m_cameraCaptures.isEmpty())
        return refuse(QStringLiteral("摄像头只能添加1个，已存在摄像头源"), onFailure);
    if (cameraDeviceId.isEmpty())
        return refuse(QStringLiteral("无效的摄像头设备ID: 设备ID不能为空"), onFailure);

    auto* capture = new CameraCapture(this);
    // Lowers a rate above 60 and leaves others alone: 120 becomes 60, 30 stays 30.
    capture->setFrameRate(std::min(capture->frameRate(), 60));
    const QString layerId = newLayerId(layerName);
    auto* layer = new LayerInfo(layerId, LayerType_Camera);
    layer->setLayerName(layerName.isEmpty() ? QStringLiteral("摄像头 %1").arg(cameraDeviceId) : layerName);
    layer->setIsVisible(true);
    layer->setOpacity(1.0);
    // Far above the z index of new screen and image layers, which take the small layer count, so
    // the camera starts out on top.
    layer->setZIndex(999);
    layer->setCameraIndex(-1);
    // A starting box in canvas fractions: its top at 0.7 plus the height 0.3 reaches the bottom
    // edge at 1.0. The position helper below reads it back and derives the bottom-right placement
    // from it.
    layer->setGeometry(QRectF(0, 0.7, 0.3, 0.3));
    layer->setCornerRadius(1.0);
    layer->setGeometry(RecordMetadata::calcCameraGeometryByPosType(layer->geometry(), CameraClip::BottomRight));
    m_layerListModel->addLayer(layer);

    // The outcome reaches QML once: success with the first frame, or the first failure. The
    // handlers act on this layer and this capture only, never on later ones of the same id.
    auto reported = std::make_shared<bool>(false);
    // A failure already queued can arrive after the layer or the capture was removed; these
    // pointers are null once the objects are deleted.
    const QPointer<LayerInfo> ownLayer(layer);
    const QPointer<CameraCapture> ownCapture(capture);
    connect(
        capture, &CameraCapture::frameCaptured, capture,
        [this, layerId](FrameData* frame) { handOver(layerId, frame); }, Qt::DirectConnection);
    // What is shown of the camera, and its first frame, on this thread.
    connect(capture, &CameraCapture::previewFrameReady, this,
            [this, layerId, onSuccess, reported](FrameData* frame) {
                // The flag is shared with the failure handler. Both run on the manager's thread,
                // so a plain bool is enough, and after a reported failure a late frame no longer
                // calls onSuccess.
                if (!*reported) {
                    *reported = true;
                    qDebug() << "[LayerManager] 摄像头首帧到达，确认可用 layerId=" << layerId;
                    callSuccess(onSuccess);
                }
                frame->setLayerId(layerId);
                emit cameraFrameReady(frame);
            });
    // Queued, so the handler runs after the capture has finished emitting and may delete it. A
    // failure emitted during start() also waits until start() has returned and its result has been
    // dealt with below.
    connect(
        capture, &CameraCapture::captureFailed, this,
        [this, layerId, onFailure, reported, ownLayer, ownCapture](const QString& error) {
            qWarning() << "[LayerManager] 摄像头捕获失败:" << error << "layerId:" << layerId;
            // A dropped layer lives on until its deferred deletion, so a non-null pointer does not
            // prove it is still listed. Dropping goes by id and could otherwise hit a newer layer
            // with the same id.
            if (ownLayer && m_layerListModel->layers().contains(ownLayer.data()))
                dropLayer(ownLayer);
            // removeOne succeeds once at most, which keeps a capture already handed to
            // releaseCaptures from being deleted twice.
            if (ownCapture && m_cameraCaptures.removeOne(ownCapture.data())) {
                disconnect(ownCapture, nullptr, this, nullptr);
                delete ownCapture.data();
            }
            if (!*reported) {
                *reported = true;
                callFailure(onFailure, error);
            }
        },
        Qt::QueuedConnection);

    if (!capture->start(cameraDeviceId, layerId)) {
        qWarning() << "[LayerManager]" << kCameraFailed;
        // The flag is set before onFailure runs, so a captureFailed still queued from this start
        // finds the layer unlisted, the capture gone and the outcome reported, and does nothing
        // more.
        dropLayer(layer);
        *reported = true;
        callFailure(onFailure, kCameraFailed);
        delete capture;
        return false;
    }
    // Listed after the start, so a failed camera does not block the next attempt.
    m_cameraCaptures.append(capture);
    qDebug() << "[LayerManager] 添加摄像头源 layerId=" << layerId << "，等待首帧确认...";
    return true;
}

bool LayerManager::addImageLayer(int type, const QString& id, const QString& imagePath, const QString& color,
                                 const QString& layerName)
{
    // Type 2 with an empty colour is turned down without a log line. A type other than 1, 2 or 3
    // passes with no further arguments, and its layer gets neither picture nor colour below.
    const bool fits = (type == 1 && !id.isEmpty() && !imagePath.isEmpty()) || (type == 2 && !color.isEmpty())
        || (type == 3 && !imagePath.isEmpty()) || (type != 1 && type != 2 && type != 3);
    if (!fits)
        return false;
    // An image has no capture, so its limit is read from the layer list.
    if (m_layerListModel->hasLayerOfType(LayerType_Image)) {
        qWarning() << "[LayerManager] 已存在图片图层，仅允许一个";
        return false;
    }
    const QString layerId = newLayerId(layerName);
    auto* layer = new LayerInfo(layerId, LayerType_Image);
    layer->setLayerName(layerName.isEmpty() ? QStringLiteral("背景图层") : layerName);
    layer->setIsVisible(true);
    layer->setOpacity(1.0);
    // The count before this layer is added: 0 in an empty list, 1 when a screen layer is already
    // there.
    layer->setZIndex(m_layerListModel->layerCount());
    layer->setGeometry(QRectF(0, 0, 1, 1));
    layer->setBackgroundType(type);
    if (type == 1) {
        layer->setBackgroundId(id);
        layer->setImagePath(imagePath);
    } else if (type == 2) {
        layer->setBackgroundColor(color);
    } else if (type == 3) {
        layer->setImagePath(imagePath);
    }
    m_layerListModel->addLayer(layer);
    qDebug() << "[LayerManager] 添加背景图层 layerId=" << layerId << "type=" << type;
    return true;
}

void LayerManager::addDefaultImageLayerIfNeeded()
{
    // The null test has to come before rowCount(), as the model may never have been set or may be
    // gone.
    if (m_layerListModel->hasLayerOfType(LayerType_Image) || !m_backgroundListModel
        || m_backgroundListModel->rowCount() == 0)
        return;
    const QString id = m_backgroundListModel->getFirstBackgroundId();
    const QString path = m_backgroundListModel->getFirstBackgroundImagePath();
    if (id.isEmpty() || path.isEmpty())
        return;
    qDebug() << "[LayerManager] 自动添加默认图片源 id=" << id << path;
    addImageLayer(1, id, path, QString(), QStringLiteral("默认背景"));
}

bool LayerManager::removeAllScreenLayer(const QJSValue& onSuccess, const QJSValue& onFailure)
{
    // Stopped captures stay listed and count here, so the layer can also be removed between
    // recordings.
    if (m_screenCaptures.isEmpty())
        return refuse(QStringLiteral("没有可移除的屏幕捕获源"), onFailure);
    const int removed = dropLayersOfType(LayerType_Screen);
    qDebug() << "[LayerManager] 已移除" << removed << "个屏幕图层";
    // Read before the release, which empties the list.
    const int released = int(m_screenCaptures.size());
    releaseCaptures(m_screenCaptures, this, true);
    qDebug() << "[LayerManager] 已释放" << released << "个屏幕捕获";
    qDebug() << "[LayerManager] 移除所有屏幕图层完成";
    callSuccess(onSuccess);
    return true;
}

void LayerManager::removeAllCameraLayer()
{
    dropLayersOfType(LayerType_Camera);
    // Deletes the captures at once, unlike the other release calls, so a camera capture is gone
    // when this returns.
    releaseCaptures(m_cameraCaptures, this, false);
}

void LayerManager::clearAllLayers()
{
    // Captures go first, so that no frame is handed over for a layer already dropped.
    releaseCaptures(m_screenCaptures, this, true);
    releaseCaptures(m_cameraCaptures, this, true);
    // Removing row 0 moves the rest up, so the same row is asked for until it comes back null.
    while (LayerInfo* top = m_layerListModel->layerInfoAt(0))
        dropLayer(top);
    // Drawn ids start again at layer_1, so an id can return for a different layer; the camera
    // handlers therefore hold pointers as well as the id.
    m_layerIdCounter = 0;
}

void LayerManager::stopScreenCaptures()
{
    int stopped = 0;
    // The captures stay in the list with their ids and frame connections, which is what
    // startStoppedScreenCaptures builds on.
    for (ScreenCapture* capture : std::as_const(m_screenCaptures)) {
        if (!capture->isCapturing())
            continue;
        capture->stop();
        ++stopped;
    }
    if (stopped > 0)
        qDebug() << "[LayerManager] 已停止" << stopped << "个屏幕捕获";
}

// A result of 0 means that nothing needed starting. The first failure ends the loop and leaves
// captures started before it running; failure must not be null and is written in that case alone.
int LayerManager::startStoppedScreenCaptures(QString* failure)
{
    int started = 0;
    for (ScreenCapture* capture : std::as_const(m_screenCaptures)) {
        if (capture->isCapturing())
            continue;
        const QString layerId = capture->layerId();
        const LayerInfo* layer = m_layerListModel->getLayer(layerId);
        const bool region = layer && layer->sourceRegion().isValid();
        // The layer's own screen is preferred; the capture's last one serves if the layer is no
        // longer listed.
        const int screenIndex = layer ? layer->screenIndex() : capture->screenIndex();
        QString reason;
        // Calls the inner start, not startScreenCapture: the frame connection from the first start
        // still exists, and a second one would hand the same frame over twice, although it may be
        // deleted just once.
        if (!runScreenCaptureStart(capture, screenIndex, layerId, region ? kRegionFailureWarning : kScreenFailureWarning,
                                   &reason)) {
            *failure = !reason.isEmpty() ? reason : region ? kRegionStartFailed : kScreenStartFailed;
            qWarning() << "[LayerManager]" << *failure;
            return -1;
        }
        qDebug() << "[LayerManager] 重新启动屏幕捕获 layerId=" << layerId;
        ++started;
    }
    return started;
}

QString LayerManager::generateLayerId()
{
    // Counts up first, so the first id is layer_1. Uniqueness against the listed layers is added
    // by newLayerId, not here.
    return QStringLiteral("layer_%1").arg(++m_layerIdCounter);
}

QObject* LayerManager::getLayerDevice(const QString&) const
{
    return nullptr;
}

QString LayerManager::screenRefusal(int screenIndex) const
{
    // Comes first, so an existing capture is reported even when the index is wrong too.
    if (!m_screenCaptures.isEmpty())
        return kScreenTaken;
    if (screenIndex < 0)
        return QStringLiteral("无效的屏幕索引: ") + QString::number(screenIndex);
    const qsizetype screens = QGuiApplication::screens().size();
    // With two screens, 0 and 1 are valid and 2 is refused.
    if (screenIndex >= screens)
        return QStringLiteral("屏幕索引 %1 超出范围，可用屏幕数量: %2").arg(screenIndex).arg(screens);
    return {};
}

QString LayerManager::newLayerId(const QString& layerName)
{
    // Layer ids name the recorded files, and a name can be anything (a camera's own name):
    // the list keeps ids and their file stems apart.
    return m_layerListModel->uniqueLayerId(layerName.isEmpty() ? generateLayerId() : layerName);
}

// The index must have passed screenRefusal, as at() does not accept one out of range. The record
// has no parent and is freed through dropLayer.
LayerInfo* LayerManager::addScreenTypeRecord(const QString& layerId, const QString& layerName, int screenIndex)
{
    auto* layer = new LayerInfo(layerId, LayerType_Screen);
    layer->setLayerName(layerName);
    layer->setIsVisible(true);
    layer->setOpacity(1.0);
    layer->setZIndex(m_layerListModel->layerCount());
    layer->setGeometry(QRectF(0, 0, 1, 1));
    layer->setScreenIndex(screenIndex);
    // The size of the frames the capture delivers, which the encoder takes over unscaled.
    const QScreen* screen = QGuiApplication::screens().at(screenIndex);
    layer->setVideoSize(CaptureGeometry::displayCaptureSize(screen->size(), screen->devicePixelRatio()));
    m_layerListModel->addLayer(layer);
    return layer;
}

bool LayerManager::startScreenCapture(ScreenCapture* capture, int screenIndex, const QString& layerId,
                                      const char* failureWarning, QString* reason)
{
    // On the capture's own thread, which its stop ends before it returns.
    connect(
        capture, &ScreenCapture::frameCaptured, capture,
        [this, layerId](FrameData* frame) { handOver(layerId, frame); }, Qt::DirectConnection);
    // The frames are connected before the start, so none delivered while it is still running is
    // missed. On failure the caller deletes the capture, and the connection goes with it.
    if (!runScreenCaptureStart(capture, screenIndex, layerId, failureWarning, reason))
        return false;
    m_screenCaptures.append(capture);
    return true;
}

bool LayerManager::runScreenCaptureStart(ScreenCapture* capture, int screenIndex, const QString& layerId,
                                         const char* failureWarning, QString* reason)
{
    // Shared with the slot, so it stays valid if the slot is still running on another thread when
    // this function returns.
    auto failure = std::make_shared<StartFailure>();
    const QMetaObject::Connection failed = connect(
        capture, &ScreenCapture::captureFailed, capture,
        [failure, layerId, failureWarning](const QString& text) {
            failure->note(text);
            qWarning() << failureWarning << layerId << "reason=" << text;
        },
        Qt::DirectConnection);
    // A new capture is not yet in m_screenCaptures, so setCaptureFrameRate could not have reached
    // it.
    capture->setCaptureFps(m_captureFrameRate);
    const bool started = capture->start(screenIndex, QRect(), layerId);
    // Later failures of a running capture are not this manager's to handle.
    disconnect(failed);
    // Stays empty if the capture gave no reason; the callers then put in their own text.
    if (!started)
        *reason = failure->firstReason();
    return started;
}

bool LayerManager::failScreenStart(LayerInfo* layer, ScreenCapture* capture, const QString& message,
                                   const QJSValue& onFailure)
{
    qWarning() << "[LayerManager]" << message;
    dropLayer(layer);
    // The failed capture was never listed, so onFailure may add another screen layer right away.
    callFailure(onFailure, message);
    delete capture;
    return false;
}

void LayerManager::handOver(const QString& layerId, FrameData* frame)
{
    // Uses its copy of the id and no layer record, since records belong to the manager's thread.
    frame->setLayerId(layerId);
    static const QMetaMethod frameSignal = QMetaMethod::fromSignal(&LayerManager::frameReceived);
    // Exactly one receiver deletes a frame: with none, it would never be freed.
    if (!isSignalConnected(frameSignal)) {
        delete frame;
        return;
    }
    emit frameReceived(layerId, frame);
}

void LayerManager::dropLayer(LayerInfo* layer)
{
    m_layerListModel->removeLayer(layer->layerId());
    // Deferred, so code further up in the current event can still read the record after it has
    // left the list.
    layer->deleteLater();
}

int LayerManager::dropLayersOfType(LayerType type)
{
    // A copy, because dropLayer changes the model's own list during the loop.
    const QList<LayerInfo*> layers = m_layerListModel->layers();
    int dropped = 0;
    for (LayerInfo* layer : layers) {
        if (layer->layerType() == type) {
            dropLayer(layer);
            ++dropped;
        }
    }
    return dropped;
}
