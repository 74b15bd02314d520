/*
 * Holds the settings of one canvas layer as Qt properties, so that C++ code and QML bindings read
 * and write the same record. It is plain state: the getters return members directly, and each
 * property has a setter and a change signal. The layer manager fills a record in before it enters
 * the layer list, and the list then finds it by id and reads its values for the views. Which
 * fields carry meaning depends on the layer type, and the others keep the defaults given with the
 * members.
 */
#pragma once

#include "project/LayerType.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One layer of the recording canvas. The layer manager creates and owns the records; QML
// only borrows them.
class LayerInfo : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString layerId READ layerId WRITE setLayerId NOTIFY layerIdChanged)
    Q_PROPERTY(LayerType layerType READ layerType WRITE setLayerType NOTIFY layerTypeChanged)
    Q_PROPERTY(QString layerName READ layerName WRITE setLayerName NOTIFY layerNameChanged)
    Q_PROPERTY(bool isVisible READ isVisible WRITE setIsVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(int zIndex READ zIndex WRITE setZIndex NOTIFY zIndexChanged)
    Q_PROPERTY(QSize videoSize READ videoSize WRITE setVideoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(QRectF geometry READ geometry WRITE setGeometry NOTIFY geometryChanged)
    Q_PROPERTY(QPointF anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(double rotation READ rotation WRITE setRotation NOTIFY rotationChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(int screenIndex READ screenIndex WRITE setScreenIndex NOTIFY screenIndexChanged)
    Q_PROPERTY(int cameraIndex READ cameraIndex WRITE setCameraIndex NOTIFY cameraIndexChanged)
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath NOTIFY imagePathChanged)
    Q_PROPERTY(int backgroundType READ backgroundType WRITE setBackgroundType NOTIFY backgroundTypeChanged)
    Q_PROPERTY(QString backgroundId READ backgroundId WRITE setBackgroundId NOTIFY backgroundIdChanged)
    Q_PROPERTY(QString backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(qlonglong windowHwnd READ windowHwnd WRITE setWindowHwnd NOTIFY windowHwndChanged)
    Q_PROPERTY(QRect sourceRegion READ sourceRegion WRITE setSourceRegion NOTIFY sourceRegionChanged)
    Q_PROPERTY(QString windowName READ windowName WRITE setWindowName NOTIFY windowNameChanged)

public:
    // Takes no parent, so Qt's object tree does not free the record by itself; the manager does
    // that with deleteLater once the record has left the list.
    LayerInfo(const QString& layerId, LayerType layerType);

    // The layer id made safe as one file name: separators and characters that file systems
    // refuse become underscores, a leading dot or an empty id gets an underscore in front,
    // and an overlong id is shortened with a digest of the whole id so it stays distinct.
    static QString fileStemOf(const QString& layerId);
    // Worked out anew from the current id at each call, so it cannot go stale after setLayerId.
    QString fileStem() const { return fileStemOf(m_layerId); }

    QString layerId() const { return m_layerId; }
    // The list checks for clashes when a record is added or the whole list is set. A record that
    // is already listed needs a free id, such as one from uniqueLayerId, before it is renamed.
    void setLayerId(const QString& layerId);
    LayerType layerType() const { return m_layerType; }
    void setLayerType(LayerType layerType);
    QString layerName() const { return m_layerName; }
    void setLayerName(const QString& layerName);
    bool isVisible() const { return m_isVisible; }
    void setIsVisible(bool isVisible);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    int zIndex() const { return m_zIndex; }
    // The manager gives screen and image layers the number of layers already present, and a camera
    // 999. Moving a row in the list also writes row numbers here.
    void setZIndex(int zIndex);
    QSize videoSize() const { return m_videoSize; }
    // For screen layers this is the size of the frames the capture delivers, even when only a
    // region of the screen was chosen.
    void setVideoSize(const QSize& videoSize);
    QRectF geometry() const { return m_geometry; }
    void setGeometry(const QRectF& geometry);
    QPointF anchor() const { return m_anchor; }
    void setAnchor(const QPointF& anchor);
    double rotation() const { return m_rotation; }
    void setRotation(double rotation);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double cornerRadius);
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int screenIndex);
    int cameraIndex() const { return m_cameraIndex; }
    void setCameraIndex(int cameraIndex);
    QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString& imagePath);
    int backgroundType() const { return m_backgroundType; }
    void setBackgroundType(int backgroundType);
    QString backgroundId() const { return m_backgroundId; }
    void setBackgroundId(const QString& backgroundId);
    QString backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QString& backgroundColor);
    qlonglong windowHwnd() const { return m_windowHwnd; }
    void setWindowHwnd(qlonglong windowHwnd);
    QRect sourceRegion() const { return m_sourceRegion; }
    // Counted in physical pixels from the top left corner of the layer's own screen, not in the
    // fractions that geometry uses.
    void setSourceRegion(const QRect& sourceRegion);
    QString windowName() const { return m_windowName; }
    void setWindowName(const QString& windowName);

signals:
    // The list model does not listen to these signals. A view that reads through model roles sees
    // a changed value after updateLayer, while a binding on the record itself follows the signal.
    void layerIdChanged();
    void layerTypeChanged();
    void layerNameChanged();
    void isVisibleChanged();
    void opacityChanged();
    void zIndexChanged();
    void geometryChanged();
    void anchorChanged();
    void rotationChanged();
    void cornerRadiusChanged();
    void screenIndexChanged();
    void cameraIndexChanged();
    void imagePathChanged();
    void backgroundTypeChanged();
    void backgroundIdChanged();
    void backgroundColorChanged();
    void windowHwndChanged();
    void sourceRegionChanged();
    void videoSizeChanged();
    void windowNameChanged();

private:
    QString m_layerId;
    // Has no default, so the constructor has to set it.
    LayerType m_layerType;
    QString m_layerName;
    bool m_isVisible = true;
    double m_opacity = 1.0;
    int m_zIndex = 0;
    // Fractions rather than pixels: 0, 0, 1, 1 covers the full area, and a camera starts from 0,
    // 0.7, 0.3, 0.3, which touches the bottom edge because 0.7 + 0.3 = 1.
    QRectF m_geometry {0, 0, 1, 1};
    QPointF m_anchor {0.5, 0.5};
    double m_rotation = 0;
    double m_cornerRadius = 0;
    // -1 means that no screen is set; the manager refuses negative indexes, so a screen layer it
    // adds holds 0 or more.
    int m_screenIndex = -1;
    int m_cameraIndex = -1;
    QString m_imagePath;
    // Type 2 is the one that takes a colour in addImageLayer, so an untouched record pairs with
    // the default colour below.
    int m_backgroundType = 2;
    QString m_backgroundId;
    QString m_backgroundColor = QStringLiteral("#1E1E1E");
    qlonglong m_windowHwnd = 0;
    // A default QRect is not valid, and the manager reads that as the whole screen when it
    // restarts a capture.
    QRect m_sourceRegion;
    QSize m_videoSize;
    QString m_windowName;
};
