/*
 * Runs one camera at a time and hands its pictures on. start() finds the device in the shared
 * backend, settles a format and opens a stream, whose own thread then calls deliverCapturedFrame()
 * for each picture. From there a picture takes two paths: a heap frame emitted at once for a
 * consumer that deletes it, and a preview posted to this object's thread, dropped when too many
 * wait. m_capturing gates both paths; stopping clears it first and then joins the stream's thread.
 */
#include "capture/CameraCapture.h"

#include "capture/CameraDeviceBackend.h"
#include "capture/CameraFormatSelection.h"
#include "capture/CameraInfo.h"
#include "capture/LibavCameraStream.h"
#include "capture/PixelFrameData.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaMethod>
#include <QSet>

namespace {
// Pictures waiting to be shown beyond this are late and left out.
constexpr int kMaxPreviewsInFlight = 2;

// Guards g_backend, which the first caller of deviceBackend() creates. Callers get their own
// shared_ptr, so a backend replaced meanwhile lives until they are done with it.
std::mutex g_backendMutex;
std::shared_ptr<CameraDeviceBackend> g_backend;
} // namespace

CameraCapture::CameraCapture(QObject* parent)
    : QObject(parent)
{
}

CameraCapture::~CameraCapture()
{
    // stop() does nothing when no capture runs, so cleanup() follows to make sure that the stream
    // is gone before the members are.
    stop();
    cleanup();
}

void CameraCapture::setLayerId(const QString& layerId)
{
    {
        // The stream's thread reads the id in describe(), hence the lock. It is released before
        // the signal: a slot that sets the id again would otherwise deadlock on this mutex.
        QMutexLocker lock(&m_layerIdMutex);
        if (m_layerId == layerId)
            return;
        m_layerId = layerId;
    }
    emit layerIdChanged();
}

void CameraCapture::setCameraIndex(int cameraIndex)
{
    if (m_cameraIndex == cameraIndex)
        return;
    m_cameraIndex = cameraIndex;
    emit cameraIndexChanged();
}

void CameraCapture::setCameraDeviceId(const QString& cameraDeviceId)
{
    if (m_cameraDeviceId == cameraDeviceId)
        return;
    m_cameraDeviceId = cameraDeviceId;
    emit cameraDeviceIdChanged();
}

void CameraCapture::setCaptureSize(const QSize& captureSize)
{
    if (m_captureSize == captureSize)
        return;
    m_captureSize = captureSize;
    emit captureSizeChanged();
}

void CameraCapture::setFrameRate(int frameRate)
{
    // A rate outside 1 to kMaxFps leaves the old one in place, without a signal. A running capture
    // keeps its format; the new rate counts from the next start().
    if (frameRate < 1 || frameRate > CameraFormatSelection::kMaxFps || m_frameRate == frameRate)
        return;
    m_frameRate = frameRate;
    emit frameRateChanged();
}

void CameraCapture::setDeviceBackend(std::shared_ptr<CameraDeviceBackend> backend)
{
    std::lock_guard lock(g_backendMutex);
    // Null brings the default back: the next deviceBackend() call creates it.
    g_backend = std::move(backend);
}

std::shared_ptr<CameraDeviceBackend> CameraCapture::deviceBackend()
{
    std::lock_guard lock(g_backendMutex);
    if (!g_backend)
        g_backend = CameraDeviceBackend::createDefault();
    return g_backend;
}

bool CameraCapture::isVirtualCamera(const CameraDevice& device)
{
    const QString id = device.uniqueId.toLower();
    return device.isLoopback || CameraInfo::detectVirtualCamera(device.name)
           || id.contains(QStringLiteral("virtual")) || id.contains(QStringLiteral("obs"))
           || id.contains(QStringLiteral("cmio"));
}

QList<CameraInfo*> CameraCapture::availableCameras()
{
    QList<CameraInfo*> cameras;
    QSet<QString> seen;
    for (const CameraDevice& device : deviceBackend()->devices()) {
        if (seen.contains(device.uniqueId))
            continue;
        seen.insert(device.uniqueId);
        if (isVirtualCamera(device)) {
            qDebug() << "跳过虚拟摄像头（暂不支持）(Linux):" << device.name << "deviceId:" << device.uniqueId;
            continue;
        }
        auto* info = new CameraInfo;
        // The index is the place in this list, not in the backend's: with a physical, a virtual
        // and another physical device, the last one gets 1.
        info->setIndex(int(cameras.size()));
        info->setDeviceId(device.uniqueId);
        info->setDisplayName(device.name);
        info->setIsVirtual(false);
        cameras.append(info);
        qDebug() << "检测到物理摄像头 (Linux):" << device.name << "deviceId:" << device.uniqueId;
    }
    qDebug() << "摄像头枚举完成 (Linux)，共发现" << cameras.size() << "个设备";
    return cameras;
}

bool CameraCapture::start(QString cameraDeviceId)
{
    return start(cameraDeviceId, QString());
}

bool CameraCapture::start(QString cameraDeviceId, QString layerId)
{
    if (m_capturing) {
        qWarning() << "摄像头已在捕获中";
        return false;
    }
    m_cameraDeviceId = cameraDeviceId;
    {
        QMutexLocker lock(&m_layerIdMutex);
        m_layerId = layerId;
    }

    const std::shared_ptr<CameraDeviceBackend> backend = deviceBackend();
    const QList<CameraDevice> devices = backend->devices();
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const CameraDevice& d) { return d.uniqueId == cameraDeviceId; });
    if (found == devices.end()) {
        qWarning() << "未找到匹配的摄像头设备, deviceId:" << cameraDeviceId;
        emit captureFailed(QStringLiteral("未找到匹配的摄像头设备"));
        return false;
    }
    const CameraDevice& device = *found;
    if (isVirtualCamera(device)) {
        qWarning() << "暂不支持虚拟摄像头 (Linux):" << device.name;
        emit captureFailed(QStringLiteral("暂不支持虚拟摄像头"));
        return false;
    }

    // Two steps: the first choice comes from the formats and the wanted rate, then applyPreset()
    // may revise it. A preset without a fixed size leaves m_captureSize as it was.
    CameraFormatSelection::Choice choice = CameraFormatSelection::chooseFormat(device.formats, m_frameRate);
    choice = CameraFormatSelection::applyPreset(device.formats, choice, m_frameRate);
    const QSize presetSize = CameraFormatSelection::presetSize(choice.preset);
    if (presetSize.isValid())
        m_captureSize = presetSize;
    else if (choice.preset == CameraFormatSelection::Preset::Medium)
        qDebug() << "使用 Medium 预设 (Linux)";
    else if (choice.preset == CameraFormatSelection::Preset::High)
        qWarning() << "摄像头使用 High 预设，可能超过 1080p (Linux)";

    QString error;
    m_stream = LibavCameraStream::open(backend->inputFor(device, choice), &error);
    if (!m_stream) {
        qWarning() << "创建摄像头输入失败:" << error;
        emit captureFailed(QStringLiteral("创建摄像头输入失败"));
        cleanup();
        return false;
    }
    // Set before the stream starts, because its thread may deliver a picture before start()
    // returns, and deliverCapturedFrame() drops pictures while this is false.
    m_capturing = true;
    if (!m_stream->start([this](PixelBufferRef picture) { deliverCapturedFrame(picture.get()); })) {
        m_capturing = false;
        emit captureFailed(QStringLiteral("摄像头会话启动失败"));
        cleanup();
        return false;
    }
    qDebug() << "摄像头捕获已启动 (Linux)，设备ID:" << cameraDeviceId;
    return true;
}

void CameraCapture::stop()
{
    if (!m_capturing)
        return;
    // Cleared before the join, so pictures still arriving and previews already posted are dropped,
    // and a slot of captureStopped that calls stop() again returns at once.
    m_capturing = false;
    cleanup();
    emit captureStopped();
    qDebug() << "摄像头捕获已停止 (Linux)";
}

bool CameraCapture::isCapturing() const
{
    return m_capturing;
}

void CameraCapture::cleanup()
{
    // Joins the reading thread: no picture is posted after this.
    m_stream.reset();
}

void CameraCapture::deliverCapturedFrame(PixelBuffer* pixelBuffer)
{
    if (!m_capturing || !pixelBuffer)
        return;
    // Taken once, so the frame and the preview of one picture carry the same time.
    const qint64 takenAtMs = QDateTime::currentMSecsSinceEpoch();
    static const QMetaMethod frameSignal = QMetaMethod::fromSignal(&CameraCapture::frameCaptured);
    // Exactly one receiver deletes a frame: with none, it would never be freed.
    if (isSignalConnected(frameSignal)) {
        // No parent: the one consumer deletes it, and it must outlive this object if need be.
        auto* frame = new PixelFrameData(pixelBuffer, nullptr);
        describe(*frame, *pixelBuffer, takenAtMs);
        // Consumers delete frames on their own thread; give the frame to this object's.
        frame->moveToThread(thread());
        emit frameCaptured(frame);
    }
    offerPreview(pixelBuffer, takenAtMs);
}

void CameraCapture::offerPreview(PixelBuffer* pixelBuffer, qint64 takenAtMs)
{
    static const QMetaMethod previewSignal = QMetaMethod::fromSignal(&CameraCapture::previewFrameReady);
    if (!isSignalConnected(previewSignal))
        return;
    // fetch_add returns the count before this picture: the first two see 0 and 1 and pass, a third
    // sees 2, takes its own count back and is left out.
    if (m_previewsInFlight.fetch_add(1) >= kMaxPreviewsInFlight) {
        m_previewsInFlight.fetch_sub(1);
        return;
    }
    // The posted call holds its own reference until it has run or been discarded; the stop
    // joins this thread before the object can go.
    PixelBufferRef picture(pixelBuffer);
    const bool posted = QMetaObject::invokeMethod(
        this,
        [this, picture, takenAtMs] {
            // Counted down before the capturing check: a preview dropped after a stop must free
            // its place too, or two of them would block previews in the next capture.
            m_previewsInFlight.fetch_sub(1);
            if (!m_capturing)
                return;
            // Lives on the stack, so receivers must be done with it when their slot returns;
            // unlike the frame of frameCaptured, nobody deletes it.
            PixelFrameData frame(picture.get());
            describe(frame, *picture, takenAtMs);
            emit previewFrameReady(&frame);
        },
        Qt::QueuedConnection);
    if (!posted) {
        // The posted call will never run, so its place is given back here.
        m_previewsInFlight.fetch_sub(1);
        qWarning() << "[Camera] 投递摄像头帧到对象线程失败";
    }
}

// Runs on the stream's thread for frames and on this object's thread for previews. A preview
// therefore carries the layer id current when it is shown, which may be newer than the one in its
// frame.
void CameraCapture::describe(FrameData& frame, const PixelBuffer& pixelBuffer, qint64 takenAtMs) const
{
    const int width = pixelBuffer.width();
    const int height = pixelBuffer.height();
    frame.setSize(QSize(width, height));
    frame.setGeometry(QRect(0, 0, width, height));
    frame.setTimestampMs(takenAtMs);
    frame.setSourceType(FrameData::SourceType_Camera);
    {
        QMutexLocker lock(&m_layerIdMutex);
        frame.setLayerId(m_layerId);
    }
    frame.setTextureFormat(FrameData::TextureFormat_BGRA8);
}
