/*
 * Exposes the edit settings to QML as properties and turns each write from a panel into a project
 * change followed by signals. QML creates the object with no more than a parent, so init has to
 * supply the facade before project() can find anything. The background kind and image path are
 * answered from members here, so they have to be brought back in step whenever another project is
 * opened. The catalog lists for backgrounds, colors, cursors and click effects are owned here and
 * outlive any one project, while the zoom and clip lists are fetched through getters with no
 * member behind them.
 */
#pragma once

#include "editing/KorvantaEditor.h"
#include "project/CameraClip.h"
#include "project/CameraClipListModel.h"
#include "project/EditEnums.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"
#include "sources/BackgroundColorListModel.h"
#include "sources/BackgroundListModel.h"
#include "sources/ClickEffectListModel.h"
#include "sources/CursorListModel.h"

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LayerSnapshot;
// Used here only through pointers and references, so a declaration is enough; code that reads or
// changes a project needs the full header.
class RecordMetadata;

// The edit settings of the open project for the editor's panels. Every read goes to the
// facade's project model as it is now; every write changes it and asks the preview to redraw
// where the picture changes. Only the facade pointer is kept: a closed project is never read.
class EditMetadata : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qlonglong duration READ duration)
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY projectNameChanged)
    Q_PROPERTY(QSize canvasOriginSize READ canvasOriginSize NOTIFY canvasOriginSizeChanged)
    Q_PROPERTY(QSize canvasSize READ canvasSize WRITE setCanvasSize NOTIFY canvasSizeChanged)
    Q_PROPERTY(EditEnums::CanvasRatioType canvasRatioType READ canvasRatioType WRITE setCanvasRatioType NOTIFY canvasRatioTypeChanged)
    Q_PROPERTY(QSize cropOriginSize READ canvasOriginSize NOTIFY cropOriginSizeChanged)
    Q_PROPERTY(QRect cropRect READ cropRect WRITE setCropRect NOTIFY cropRectChanged)
    Q_PROPERTY(BackgroundListModel* backgroundListModel READ backgroundListModel CONSTANT)
    Q_PROPERTY(BackgroundColorListModel* backgroundColorListModel READ backgroundColorListModel CONSTANT)
    Q_PROPERTY(BackgroundType backgroundType READ backgroundType WRITE setBackgroundType NOTIFY backgroundTypeChanged)
    Q_PROPERTY(QString backgroundImagePath READ backgroundImagePath WRITE setBackgroundImagePath NOTIFY backgroundImagePathChanged)
    Q_PROPERTY(double padding READ padding WRITE setPadding NOTIFY paddingChanged)
    Q_PROPERTY(double roundCorner READ roundCorner WRITE setRoundCorner NOTIFY roundCornerChanged)
    Q_PROPERTY(double layerShadow READ layerShadow WRITE setLayerShadow NOTIFY layerShadowChanged)
    Q_PROPERTY(CursorListModel* cursorListModel READ cursorListModel CONSTANT)
    Q_PROPERTY(bool showCursor READ showCursor WRITE setShowCursor NOTIFY showCursorChanged)
    // The recording's picture shows the cursor itself, so none is drawn over it.
    Q_PROPERTY(bool cursorInPicture READ cursorInPicture NOTIFY cursorInPictureChanged)
    Q_PROPERTY(double cursorSize READ cursorSize WRITE setCursorSize NOTIFY cursorSizeChanged)
    Q_PROPERTY(ClickEffectListModel* clickEffectListModel READ clickEffectListModel CONSTANT)
    Q_PROPERTY(bool cameraValid READ cameraValid NOTIFY cameraValidChanged)
    Q_PROPERTY(bool showCamera READ showCamera WRITE setShowCamera NOTIFY showCameraChanged)
    Q_PROPERTY(CameraClip::PosType cameraPosType READ cameraPosType WRITE setCameraPosType NOTIFY cameraPosTypeChanged)
    Q_PROPERTY(QPointF cameraPos READ cameraPos WRITE setCameraPos NOTIFY cameraPosChanged)
    Q_PROPERTY(int cameraSize READ cameraSize WRITE setCameraSize NOTIFY cameraSizeChanged)
    Q_PROPERTY(int cameraRoundCorner READ cameraRoundCorner WRITE setCameraRoundCorner NOTIFY cameraRoundCornerChanged)
    Q_PROPERTY(bool cameraMirror READ cameraMirror WRITE setCameraMirror NOTIFY cameraMirrorChanged)
    Q_PROPERTY(bool audioValid READ audioValid NOTIFY audioValidChanged)
    Q_PROPERTY(bool systemAudioValid READ systemAudioValid NOTIFY systemAudioValidChanged)
    Q_PROPERTY(bool microAudioValid READ microAudioValid NOTIFY microAudioValidChanged)
    Q_PROPERTY(bool muteSystem READ muteSystem WRITE setMuteSystem NOTIFY muteSystemChanged)
    Q_PROPERTY(bool muteMicro READ muteMicro WRITE setMuteMicro NOTIFY muteMicroChanged)
    Q_PROPERTY(EditEnums::ScreenAnimationStyle screenAnimationStyle READ screenAnimationStyle WRITE setScreenAnimationStyle NOTIFY screenAnimationStyleChanged)
    Q_PROPERTY(EditEnums::CursorAnimationStyle cursorAnimationStyle READ cursorAnimationStyle WRITE setCursorAnimationStyle NOTIFY cursorAnimationStyleChanged)
    Q_PROPERTY(ZoomEventListModel* zoomEventListModel READ zoomEventListModel)
    Q_PROPERTY(CameraClipListModel* cameraClipListModel READ cameraClipListModel)
    Q_PROPERTY(VideoClipListModel* videoClipListModel READ videoClipListModel)
    Q_PROPERTY(bool showSubtitle READ showSubtitle WRITE setShowSubtitle NOTIFY showSubtitleChanged)
    Q_PROPERTY(int subtitleFontSize READ subtitleFontSize WRITE setSubtitleFontSize NOTIFY subtitleFontSizeChanged)

public:
    // The numbers are written out because applyBackground takes its type as a plain int: Color
    // travels as 1 and Image as 2. Renumbering would change what such an int means.
    enum BackgroundType {
        Wallpaper = 0,
        Color = 1,
        Image = 2,
    };
    // Registers the names with Qt's meta-object system, so QML can write EditMetadata.Color
    // instead of a bare 1. It has to follow the enum's declaration.
    Q_ENUM(BackgroundType)

    explicit EditMetadata(QQuickItem* parent = nullptr);
    ~EditMetadata() override;

    // Binds this object to the facade. Until it is called m_editor is null, so project() gives
    // null and saveToJson returns false.
    Q_INVOKABLE void init(KorvantaEditor* korvantaEditor);
    // Whether the project file was written; false without a bound project.
    Q_INVOKABLE bool saveToJson();

    qlonglong duration() const;
    QString projectName() const;
    void setProjectName(const QString& name);
    // Serves two properties, canvasOriginSize and cropOriginSize, which have separate change
    // signals. It has no setter, so panels can only read it.
    QSize canvasOriginSize() const;
    QSize canvasSize() const;
    void setCanvasSize(const QSize& size);
    EditEnums::CanvasRatioType canvasRatioType() const;
    void setCanvasRatioType(EditEnums::CanvasRatioType type);
    // A QRect holds integers, and its right() and bottom() lie one less than left plus width and
    // top plus height: a rectangle at 0,0 of 1920x1080 has right() 1919. Use width() and height()
    // for sizes.
    QRect cropRect() const;
    void setCropRect(const QRect& rect);
    // Declared CONSTANT, like the other catalog lists, so QML may read the pointer once and keep
    // it. Refill the list in place; putting a new object in the member would leave views on the
    // old one.
    BackgroundListModel* backgroundListModel() const { return m_backgroundList.get(); }
    BackgroundColorListModel* backgroundColorListModel() const { return m_colorList.get(); }
    // Answers from the member and not from the project, so it is only as current as the last
    // assignment to m_backgroundType.
    BackgroundType backgroundType() const { return m_backgroundType; }
    void setBackgroundType(BackgroundType type);
    // Also a held value: a change to the project's path shows here only once m_backgroundImagePath
    // is updated and its signal emitted.
    QString backgroundImagePath() const { return m_backgroundImagePath; }
    void setBackgroundImagePath(const QString& path);
    double padding() const;
    void setPadding(double padding);
    double roundCorner() const;
    void setRoundCorner(double corner);
    double layerShadow() const;
    void setLayerShadow(double shadow);
    CursorListModel* cursorListModel() const { return m_cursorList.get(); }
    bool showCursor() const;
    void setShowCursor(bool show);
    bool cursorInPicture() const;
    double cursorSize() const;
    void setCursorSize(double size);
    ClickEffectListModel* clickEffectListModel() const { return m_clickEffectList.get(); }
    bool cameraValid() const;
    bool showCamera() const;
    void setShowCamera(bool show);
    CameraClip::PosType cameraPosType() const;
    void setCameraPosType(CameraClip::PosType type);
    QPointF cameraPos() const;
    void setCameraPos(const QPointF& position);
    int cameraSize() const;
    void setCameraSize(int size);
    int cameraRoundCorner() const;
    void setCameraRoundCorner(int corner);
    bool cameraMirror() const;
    void setCameraMirror(bool mirror);
    // Derived from the two tracks: with no system audio but a microphone track it is true, and it
    // is false only when both are missing. The microphone is not asked about when system audio is
    // valid.
    bool audioValid() const { return systemAudioValid() || microAudioValid(); }
    bool systemAudioValid() const;
    bool microAudioValid() const;
    bool muteSystem() const;
    void setMuteSystem(bool mute);
    bool muteMicro() const;
    void setMuteMicro(bool mute);
    EditEnums::ScreenAnimationStyle screenAnimationStyle() const;
    void setScreenAnimationStyle(EditEnums::ScreenAnimationStyle style);
    EditEnums::CursorAnimationStyle cursorAnimationStyle() const;
    void setCursorAnimationStyle(EditEnums::CursorAnimationStyle style);
    // This list and the two clip lists below are not held by any member, so treat the pointer as
    // good for the current project only and ask again after another is opened.
    ZoomEventListModel* zoomEventListModel() const;
    CameraClipListModel* cameraClipListModel() const;
    VideoClipListModel* videoClipListModel() const;
    bool showSubtitle() const;
    void setShowSubtitle(bool show);
    int subtitleFontSize() const;
    void setSubtitleFontSize(int size);

signals:
    void projectNameChanged();
    void canvasOriginSizeChanged();
    void canvasSizeChanged();
    void canvasRatioTypeChanged();
    // Has to go out together with canvasOriginSizeChanged, since both properties read the same
    // getter; emitting one alone leaves bindings on the other stale.
    void cropOriginSizeChanged();
    void cropRectChanged();
    void paddingChanged();
    void roundCornerChanged();
    void layerShadowChanged();
    void showCursorChanged();
    void cursorInPictureChanged();
    void cursorSizeChanged();
    void showSubtitleChanged();
    void subtitleFontSizeChanged();
    void cameraValidChanged();
    void showCameraChanged();
    void cameraPosTypeChanged();
    void cameraPosChanged();
    void cameraSizeChanged();
    void cameraRoundCornerChanged();
    // Nothing emits this on its own account when a track changes: whoever reports a change in
    // system or microphone validity must emit it too, or audioValid bindings keep the old answer.
    void audioValidChanged();
    void systemAudioValidChanged();
    void microAudioValidChanged();
    void muteSystemChanged();
    void muteMicroChanged();
    // The one signal here that is no property's NOTIFY. It carries no data, so a listener has to
    // read the settings afresh when it redraws.
    void requestRefreshFrame();
    void backgroundTypeChanged();
    void backgroundImagePathChanged();
    void cameraMirrorChanged();
    void screenAnimationStyleChanged();
    void cursorAnimationStyleChanged();

private:
    // The facade's open project, or null: nothing is kept of a project once it closes.
    RecordMetadata* project() const;
    void loadCatalogs();
    // The loaders take a pointer, so null is a possible argument and must be tested before use.
    // Through the const pointer they can read the project's current choice but not change it.
    void loadBackgrounds(const RecordMetadata* project);
    void loadColors(const RecordMetadata* project);
    void loadCursors(const RecordMetadata* project);
    void loadClickEffects(const RecordMetadata* project);
    // Receives just an id, so the project has to be looked up through project() at that moment and
    // may be null.
    void onBackgroundSelected(const QString& id);
    void onColorSelected(const QString& id);
    void onCursorSelected(const QString& id);
    // Takes a reference, so the caller must have ruled out a null project first. Kind, id, image
    // path and color arrive in one call, which lets them be stored together and not as a
    // half-changed background.
    void applyBackground(RecordMetadata& project, int type, const QString& id, const QString& imagePath,
                         const QString& color, int colorType);
    // Emits the change, then asks for a redraw.
    void changed(void (EditMetadata::*signal)());
    // For the camera setters: on a reported change, emit and redraw.
    void changedIf(bool didChange, void (EditMetadata::*signal)());
    void forwardSubtitleChange();

    // A QPointer turns null by itself when the editor is destroyed, so a late call from QML finds
    // null and not a dangling address. It does not keep the editor alive.
    QPointer<KorvantaEditor> m_editor;
    // This and the next three lists are freed by their shared pointers. Give them no QObject
    // parent that could be destroyed first, as it would delete an object still counted here.
    std::shared_ptr<BackgroundListModel> m_backgroundList;
    std::shared_ptr<BackgroundColorListModel> m_colorList;
    std::shared_ptr<CursorListModel> m_cursorList;
    std::shared_ptr<ClickEffectListModel> m_clickEffectList;
    // Wallpaper is what QML reads until a project's own kind has been loaded.
    BackgroundType m_backgroundType = Wallpaper;
    QString m_backgroundImagePath;
    // The project's own background image in its assets, kept while another kind is shown.
    QString m_ownImageCopy;
};
