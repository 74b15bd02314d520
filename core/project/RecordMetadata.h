/*
 * Holds the state of one recording project and hands it to the recorder, the editor and the file
 * code through a single QObject. Plain values sit in members behind inline setters, which store
 * what they get and emit no signal, while the clip and zoom lists live in models shared by
 * pointer. Layer and zoom changes made during recording enter through the record functions. Camera
 * placement is set in small int steps and computed by CameraGeometry. Being a QObject, a project
 * cannot be copied, so it is passed by pointer.
 */
#pragma once

#include "project/BackgroundMetadata.h"
#include "project/CameraClip.h"
#include "project/EditEnums.h"
#include "project/LayerEvent.h"
#include "project/LayerSnapshot.h"
#include "project/SubtitleMetadata.h"
#include "project/ZoomEvent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QSize>

#include <functional>
#include <optional>

// Forward declarations are enough for the shared pointers below; code that calls into a model
// includes that model's own header.
class CameraClipListModel;
class VideoClipListModel;
class ZoomEventListModel;

// One recording project in memory, stored as "<session id>.korvanta" beside the assets
// folder "assets/<session id>".
class RecordMetadata : public QObject
{
    Q_OBJECT

public:
    // A parent deletes this object along with itself, so a project owned by a smart pointer needs
    // a null parent.
    explicit RecordMetadata(QObject* parent = nullptr);
    ~RecordMetadata() override;

    // Starts a project for a new recording and creates its assets folder. False, with a
    // warning, when the session id is not a plain name or the folder cannot be made.
    bool initialize(const QString& sessionId, const QString& rootDir);
    QString assetsDir() const;
    // The file that save() writes: the one loaded, or the one initialize() named.
    QString metadataFilePath() const;
    // Replaces the file atomically; false leaves the old file as it was.
    bool save();
    bool load(const QString& path);
    QJsonObject toJson() const;
    bool fromJson(const QJsonObject& json);

    void setStartTime(const QDateTime& time) { m_startTime = time; }
    void setEndTime(const QDateTime& time) { m_endTime = time; }
    // Kept as its own number of milliseconds: setting the start or end time does not recompute it.
    void setDuration(qint64 ms) { m_duration = ms; }
    void setFrameRate(int fps) { m_frameRate = fps; }
    void setCanvasSize(const QSize& size) { m_canvasSize = size; }
    void setCanvasPadding(int padding);
    // Stores only the kind of ratio, as an int. The canvas size stays as it was, and
    // canvasAspectRatio() with it, until setCanvasSize() is called.
    void setCanvasRatio(EditEnums::CanvasRatioType ratio) { m_canvasRatio = int(ratio); }
    void setLayerVideoPath(const QString& layerId, const QString& path);
    void setMouseTrackPath(int screenIndex, const QString& path);
    void setAudioPath(const QString& path) { m_audioPath = path; }
    void setMicrophonePath(const QString& path) { m_microphonePath = path; }
    void setThumbnailPath(const QString& path) { m_thumbnailPath = path; }
    void setProjectName(const QString& name) { m_projectName = name; }
    void setBackground(const BackgroundMetadata& background) { m_background = background; }
    void setSubtitle(const SubtitleMetadata& subtitle) { m_subtitle = subtitle; }
    void setMuteSystemAudio(bool mute) { m_muteSystemAudio = mute; }
    void setMuteMicrophone(bool mute) { m_muteMicrophone = mute; }
    void setCursorStyleId(const QString& id) { m_cursorStyleId = id; }
    // Same effect as setCursorStyleId(). Neither emits a signal, so the caller tells the views
    // about the change.
    void modifyCursorStyleId(const QString& id) { setCursorStyleId(id); }
    void setCursorScale(float scale);
    void modifyCursorScale(float scale) { setCursorScale(scale); }
    // Independent of m_cursorInPicture: neither setter touches the other flag, so code that draws
    // the cursor has to consult both.
    void modifyRenderMouse(bool render) { m_renderMouse = render; }
    // The recording's picture shows the cursor (nothing told where it was): none is drawn over it.
    void setCursorInPicture(bool inPicture) { m_cursorInPicture = inPicture; }
    // Takes the int value of an EditEnums::ScreenAnimationStyle and stores it as given, without a
    // range check.
    void setScreenAnimationStyle(int style) { m_screenAnimationStyle = style; }
    void setCursorAnimationStyle(int style) { m_cursorAnimationStyle = style; }
    void setClickEffectType(int type) { m_clickEffectType = type; }
    void modifyLayerShadow(float shadow);
    void setSceenCornerRadius(float radius);
    void setCropRegion(const QRect& region);
    // Appends without comparing layer ids, so adding the same snapshot twice leaves two entries in
    // the list.
    void addInitialLayer(const LayerSnapshot& snapshot) { m_initialLayers.append(snapshot); }
    void setInitialLayer(const QString& layerId, const LayerSnapshot& snapshot);

    // Returned by value: altering the result does not alter the project, which is what the
    // setCameraLayer functions are for.
    LayerSnapshot cameraLayer() const;
    BackgroundMetadata background() const { return m_background; }
    SubtitleMetadata subtitle() const { return m_subtitle; }
    QString audioPath() const { return m_audioPath; }
    QString microphonePath() const { return m_microphonePath; }
    QString thumbnailPath() const { return m_thumbnailPath; }
    QString projectName() const { return m_projectName; }
    // A copy of the map, cheap because Qt containers share their data until one side writes.
    // Changes go through setLayerVideoPath().
    QMap<QString, QString> layerVideoPaths() const { return m_layerVideoPaths; }
    QMap<int, QString> mouseTrackPaths() const { return m_mouseTrackPaths; }
    // A list of values, detached from the model; to edit the events or follow their changes, use
    // zoomEventListModel().
    QList<ZoomEvent> zoomEvents() const;
    // Worked out from m_canvasSize at each call, so it follows setCanvasSize() at once and ignores
    // m_canvasRatio.
    float canvasAspectRatio() const { return calceAspectRatio(m_canvasSize); }
    QString sessionId() const { return m_sessionId; }
    QString rootDir() const { return m_rootDir; }
    QSize canvasSize() const { return m_canvasSize; }
    int canvasPadding() const { return m_canvasPadding; }
    int canvasRatio() const { return m_canvasRatio; }
    int frameRate() const { return m_frameRate; }
    QDateTime startTime() const { return m_startTime; }
    QDateTime endTime() const { return m_endTime; }
    qint64 duration() const { return m_duration; }
    QList<LayerSnapshot> initialLayers() const { return m_initialLayers; }
    QList<LayerEvent> events() const { return m_events; }
    bool muteSystemAudio() const { return m_muteSystemAudio; }
    bool muteMicrophone() const { return m_muteMicrophone; }
    QString cursorStyleId() const { return m_cursorStyleId; }
    float cursorScale() const { return m_cursorScale; }
    bool renderMouse() const { return m_renderMouse; }
    bool cursorInPicture() const { return m_cursorInPicture; }
    int screenAnimationStyle() const { return m_screenAnimationStyle; }
    int cursorAnimationStyle() const { return m_cursorAnimationStyle; }
    int clickEffectType() const { return m_clickEffectType; }
    float layerShadow() const { return m_layerShadow; }
    // Hands out the project's own model, not a copy: an edit made through any holder is seen by
    // all the others, and a holder keeps the model alive after the project is gone.
    QSharedPointer<VideoClipListModel> videoClipListModel() const { return m_videoClips; }
    QSharedPointer<ZoomEventListModel> zoomEventListModel() const { return m_zoomEvents; }
    QSharedPointer<CameraClipListModel> cameraClipListModel() const { return m_cameraClips; }

    // While recording.
    void recordLayerAdded(qint64 timestamp, const LayerSnapshot& snapshot);
    void recordLayerRemoved(qint64 timestamp, const QString& layerId);
    void recordLayerModified(qint64 timestamp, const QString& layerId, const QString& property,
                             const QVariant& oldValue, const QVariant& newValue,
                             const LayerSnapshot& snapshot);
    // Opens a zoom event unless one is open or a closed one covers the time.
    void recordZoomEventStart(qint64 timestamp, double zoom);
    // Closes the latest open zoom event.
    void recordZoomEventEnd(qint64 timestamp);

    // The camera layer: its placement through size and corner steps. Setters change every
    // camera layer and say whether any changed.
    int getCameraLayerSize() const;
    // False is not an error: it also results when there is no camera layer or when the layers
    // already have this size.
    bool setCameraLayerSize(int step);
    QPointF getCameraLayerPosition() const;
    bool setCameraLayerPosition(const QPointF& position);
    int getCameraLayerRoundCorner() const;
    bool setCameraLayerRoundCorner(int step);
    CameraClip::PosType getCameraLayerPosType() const;
    bool setCameraLayerPosType(CameraClip::PosType type);
    bool getCameraLayerMirror() const;
    bool setCameraLayerMirror(bool mirror);
    bool cameraLayerVisible() const;
    bool setCameraLayerVisible(bool visible);

    // Camera placement geometry, in canvas fractions (CameraGeometry).
    static float calceAspectRatio(QSize size) { return CameraGeometry::calceAspectRatio(size); }
    // The aspect is needed because the rectangle is in fractions of the canvas width and height:
    // on a 1920 by 1080 canvas, 0.2 by 0.2 is 384 by 216 pixels, not a square.
    static int cameraLayerGeometry2Size(double aspect, const QRectF& rect)
    {
        return CameraGeometry::cameraLayerGeometry2Size(aspect, rect);
    }
    // Empty when the rectangle already has that size.
    static std::optional<QRectF> calcCameraGeometryBySize(QSize canvas, QRectF rect,
                                                          CameraClip::PosType type, int step)
    {
        // The empty optional is passed on unchanged, so test the result before using it.
        return CameraGeometry::calcCameraGeometryBySize(canvas, rect, type, step);
    }
    // Returns a rectangle in every case, unlike the function for sizes; a caller that needs to
    // know whether anything moved compares it with the old one.
    static QRectF calcCameraGeometryByPosType(QRectF rect, CameraClip::PosType type)
    {
        return CameraGeometry::calcCameraGeometryByPosType(rect, type);
    }
    // This and the next three conversions only forward, so the mapping between steps and fractions
    // is changed in CameraGeometry alone.
    static double cameraLayerSizeInt2Double(int step) { return CameraGeometry::cameraLayerSizeInt2Double(step); }
    static int cameraLayerSizeDouble2Int(double size) { return CameraGeometry::cameraLayerSizeDouble2Int(size); }
    static double cameraLayerRoundCornerInt2Double(int step)
    {
        return CameraGeometry::cameraLayerRoundCornerInt2Double(step);
    }
    static int cameraLayerRoundCornerDouble2Int(double corner)
    {
        return CameraGeometry::cameraLayerRoundCornerDouble2Int(corner);
    }

signals:
    // Carries no data, like loaded(); a receiver reads the values through the getters.
    void saved();
    void loaded();
    // With a direct connection the reference is good only during the call; a queued connection
    // delivers a copy.
    void eventRecorded(const LayerEvent& event);

private:
    void appendEvent(const LayerEvent& event);
    // Applies a change to every camera layer whose copy it alters; true when any changed.
    bool changeCameraLayers(const std::function<bool(LayerSnapshot&)>& change);

    QString m_sessionId;
    QString m_rootDir;
    QString m_filePath;
    // An invalid QSize, -1 by -1, until a size is set.
    QSize m_canvasSize;
    int m_canvasPadding = 0;
    int m_canvasRatio = EditEnums::OriginalSize;
    int m_frameRate = 30;
    // Null until set, as is m_endTime, so isValid() tells whether a time is there.
    QDateTime m_startTime;
    QDateTime m_endTime;
    qint64 m_duration = 0;
    SubtitleMetadata m_subtitle;
    QList<LayerSnapshot> m_initialLayers;
    QList<LayerEvent> m_events;
    // One path at most for each layer id. Iteration goes in the order of the ids, not in the order
    // of insertion.
    QMap<QString, QString> m_layerVideoPaths;
    QMap<int, QString> m_mouseTrackPaths;
    QString m_audioPath;
    QString m_microphonePath;
    bool m_muteSystemAudio = false;
    bool m_muteMicrophone = false;
    BackgroundMetadata m_background;
    QString m_thumbnailPath;
    QString m_projectName;
    QString m_cursorStyleId = QStringLiteral("000");
    float m_cursorScale = 1.0f;
    bool m_renderMouse = true;
    bool m_cursorInPicture = false;
    int m_screenAnimationStyle = int(EditEnums::ScreenAnimationStyle::Focused);
    int m_cursorAnimationStyle = int(EditEnums::CursorAnimationStyle::Smooth);
    int m_clickEffectType = 0;
    float m_layerShadow = 0.5f;
    QSharedPointer<VideoClipListModel> m_videoClips;
    QSharedPointer<ZoomEventListModel> m_zoomEvents;
    QSharedPointer<CameraClipListModel> m_cameraClips;
};
