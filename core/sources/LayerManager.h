#pragma once

#include "sources/LayerListModel.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class BackgroundListModel;
class CameraCapture;
class FrameData;
class ScreenCapture;

// Turns the user's choice of what to record into the layers of the recording canvas: at most
// one screen-type layer (a whole screen or a rectangle of one), one camera layer and one
// background image layer. Every screen and camera layer captures from the moment it is added,
// and its frames come out of frameReceived stamped with the layer's id, on the capture's own
// thread; the camera's pictures are shown through cameraFrameReady on this one. A recording's
// end stops the screen captures; the next recording starts them again.
class LayerManager : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(LayerListModel* layerListModel READ layerListModel NOTIFY layerListModelChanged)

public:
    explicit LayerManager(QObject* parent = nullptr);
    ~LayerManager() override;

    void setBackgroundListModel(BackgroundListModel* model);
    // Reaches the screen captures started from now on.
    void setCaptureFrameRate(int fps);
    // The screen captures take their frames a whole number of frame intervals after origin.
    void alignCaptureFrameGrid(std::chrono::steady_clock::time_point origin);
    LayerListModel* layerListModel() const { return m_layerListModel; }

    bool addScreenLayer(int screenIndex, const QString& layerName, const QJSValue& onSuccess = {},
                        const QJSValue& onFailure = {});
    // The rectangle is in the screen's physical pixels from its top-left corner; the capture
    // records the whole screen and the rectangle travels in the layer's sourceRegion.
    bool addScreenRegionLayer(int screenIndex, int x, int y, int width, int height, const QString& layerName,
                              const QString& windowName, const QJSValue& onSuccess = {},
                              const QJSValue& onFailure = {});
    // True once the camera started; onSuccess follows with its first frame.
    bool addCameraLayer(const QString& cameraDeviceId, const QString& layerName, const QJSValue& onSuccess = {},
                        const QJSValue& onFailure = {});
    // type: 1 built-in image (id and imagePath), 2 colour, 3 custom image (imagePath).
    bool addImageLayer(int type, const QString& id, const QString& imagePath, const QString& color,
                       const QString& layerName);
    void addDefaultImageLayerIfNeeded();
    bool removeAllScreenLayer(const QJSValue& onSuccess = {}, const QJSValue& onFailure = {});
    void removeAllCameraLayer();
    void clearAllLayers();
    // The screen-type layers' captures stop reading the screen and let their buffers go; the
    // layers stay. No frame of theirs comes out after it returns.
    void stopScreenCaptures();
    // Starts again every screen capture that is not running, on its layer's screen at the
    // current capture frame rate. Returns how many it started, or -1 with the reason in
    // failure when one did not start.
    int startStoppedScreenCaptures(QString* failure);
    QString generateLayerId();
    // There is no per-layer device to hand out.
    QObject* getLayerDevice(const QString& layerId) const;

signals:
    void layerListModelChanged();
    // Emitted on the capture's thread, where the one receiver, connected directly, takes the
    // frame and deletes it; without a receiver the frame is deleted.
    void frameReceived(QString layerId, FrameData* frameData);
    // The camera's latest picture to show, on this object's thread (pictures it is too busy for
    // are left out); use it only during the emission.
    void cameraFrameReady(FrameData* frameData);

private:
    // The refusal text of a screen-type layer for that screen, empty when it may be added.
    QString screenRefusal(int screenIndex) const;
    // A non-empty name, else a drawn id, made unique among the layers and their file names.
    QString newLayerId(const QString& layerName);
    LayerInfo* addScreenTypeRecord(const QString& layerId, const QString& layerName, int screenIndex);
    // Connects a new capture's frames and runs its first start; a capture that starts is kept.
    bool startScreenCapture(ScreenCapture* capture, int screenIndex, const QString& layerId,
                            const char* failureWarning, QString* reason);
    // Runs the capture's blocking start; on failure *reason holds the first reason it gave.
    bool runScreenCaptureStart(ScreenCapture* capture, int screenIndex, const QString& layerId,
                               const char* failureWarning, QString* reason);
    bool failScreenStart(LayerInfo* layer, ScreenCapture* capture, const QString& message,
                         const QJSValue& onFailure);
    // Stamps a captured frame with its layer and passes it on, on the capture's thread.
    void handOver(const QString& layerId, FrameData* frame);
    // Takes an owned record out of the list and destroys it once the current event is done.
    void dropLayer(LayerInfo* layer);
    // Returns how many it dropped.
    int dropLayersOfType(LayerType type);

    LayerListModel* m_layerListModel;
    QList<ScreenCapture*> m_screenCaptures;
    QList<CameraCapture*> m_cameraCaptures;
    int m_layerIdCounter = 0;
    int m_captureFrameRate = 60;
    QPointer<BackgroundListModel> m_backgroundListModel;
};
