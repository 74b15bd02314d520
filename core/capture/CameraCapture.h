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
// one consumer deletes. Pictures are read on the camera's own thread; frames are built and
// emitted on this object's thread.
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
    void frameCaptured(FrameData* frameData);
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
    void deliverCapturedFrame(PixelBuffer* pixelBuffer);
    void handleCapturedFrame(PixelBuffer* pixelBuffer, int width, int height);

    QString m_layerId;
    int m_cameraIndex = 0;
    QString m_cameraDeviceId;
    QSize m_captureSize = QSize(1280, 720);
    int m_frameRate = 30;
    std::atomic<bool> m_capturing{false};
    // Frames posted to this object's thread and not handled yet; late ones are dropped.
    std::atomic<int> m_framesInFlight{0};
    QMutex m_mutex;
    std::unique_ptr<LibavCameraStream> m_stream;
};
