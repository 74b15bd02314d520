#pragma once

#include "capture/CameraDevice.h"
#include "capture/CameraInfo.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class CameraDeviceBackend;

class FrameData;
class LibavCameraStream;
class PixelBuffer;

// Captures one camera and emits every picture as a new BGRA frame without a parent, which its
// one consumer deletes. Pictures are read, and frames built and emitted, on the camera's own
// thread, so a busy GUI thread delays none; the latest picture to show follows on this
// object's thread.
class CameraCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString layerId READ layerId WRITE setLayerId NOTIFY layerIdChanged)
    Q_PROPERTY(int cameraIndex READ cameraIndex WRITE setCameraIndex NOTIFY cameraIndexChanged)
    Q_PROPERTY(QString cameraDeviceId READ cameraDeviceId WRITE setCameraDeviceId NOTIFY cameraDeviceIdChanged)
    Q_PROPERTY(QSize captureSize READ captureSize WRITE setCaptureSize NOTIFY captureSizeChanged)
    Q_PROPERTY(int frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged)

public:
    explicit CameraCapture(QObject* parent = nullptr);
    ~CameraCapture() override;

    QString layerId() const { return m_layerId; }
    void setLayerId(const QString& layerId);
    int cameraIndex() const { return m_cameraIndex; }
    void setCameraIndex(int cameraIndex);
    QString cameraDeviceId() const { return m_cameraDeviceId; }
    void setCameraDeviceId(const QString& cameraDeviceId);
    QSize captureSize() const { return m_captureSize; }
    void setCaptureSize(const QSize& captureSize);
    int frameRate() const { return m_frameRate; }
    // Rates outside 1..60 are ignored.
    void setFrameRate(int frameRate);

    // The physical cameras, as new parentless records the caller takes over.
    Q_INVOKABLE static QList<CameraInfo*> availableCameras();
    Q_INVOKABLE bool start(QString cameraDeviceId, QString layerId);
    Q_INVOKABLE bool start(QString cameraDeviceId);
    Q_INVOKABLE void stop();
    Q_INVOKABLE bool isCapturing() const;

    // The device back-end every camera capture uses from now on; null restores the system's.
    static void setDeviceBackend(std::shared_ptr<CameraDeviceBackend> backend);
    static std::shared_ptr<CameraDeviceBackend> deviceBackend();

signals:
    // On the camera's thread: connect directly, or the frame waits for the receiver's thread.
    void frameCaptured(FrameData* frameData);
    // On this object's thread, the latest picture when that thread is free for it; use the
    // frame only during the emission.
    void previewFrameReady(FrameData* frameData);
    void captureFailed(QString reason);
    void captureStopped();
    void layerIdChanged();
    void cameraIndexChanged();
    void cameraDeviceIdChanged();
    void captureSizeChanged();
    void frameRateChanged();

private:
    static bool isVirtualCamera(const CameraDevice& device);
    void cleanup();
    // On the camera's thread.
    void deliverCapturedFrame(PixelBuffer* pixelBuffer);
    void offerPreview(PixelBuffer* pixelBuffer, qint64 takenAtMs);
    // A frame of the picture as every consumer gets it.
    void describe(FrameData& frame, const PixelBuffer& pixelBuffer, qint64 takenAtMs) const;

    QString m_layerId;
    int m_cameraIndex = 0;
    QString m_cameraDeviceId;
    QSize m_captureSize = QSize(1280, 720);
    int m_frameRate = 30;
    std::atomic<bool> m_capturing{false};
    // Pictures posted to this object's thread to be shown and not shown yet; more are left out.
    std::atomic<int> m_previewsInFlight{0};
    mutable QMutex m_layerIdMutex; // the camera's thread reads the layer id

    std::unique_ptr<LibavCameraStream> m_stream;
};
