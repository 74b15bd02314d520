/*
 * Describes a video frame through Qt properties and leaves the pixels themselves to subclasses.
 * The setters emit a change signal when a value differs, and two pure virtual methods give access
 * to the platform's picture. The object holds only the description, so code that needs the pixels
 * goes through the handle.
 */
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

// One captured or composed video frame. Exactly one receiver deletes it; any other receiver
// that keeps the pixels takes its own reference to the platform buffer.
class FrameData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSize size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QRect geometry READ geometry WRITE setGeometry NOTIFY geometryChanged)
    Q_PROPERTY(qint64 timestampMs READ timestampMs WRITE setTimestampMs NOTIFY timestampMsChanged)
    Q_PROPERTY(SourceType sourceType READ sourceType WRITE setSourceType NOTIFY sourceTypeChanged)
    Q_PROPERTY(QString layerId READ layerId WRITE setLayerId NOTIFY layerIdChanged)
    Q_PROPERTY(TextureFormat textureFormat READ textureFormat WRITE setTextureFormat NOTIFY textureFormatChanged)

public:
    // Q_ENUM publishes the names and values to the meta-object system, so QML and string
    // conversion depend on them.
    enum SourceType {
        SourceType_Screen = 0,
        SourceType_Camera = 1,
        SourceType_Image = 2,
        SourceType_Text = 3,
    };
    Q_ENUM(SourceType)

    enum TextureFormat {
        TextureFormat_RGBA8 = 0,
        TextureFormat_BGRA8 = 1,
        TextureFormat_NV12 = 2,
        TextureFormat_NV21 = 3,
        TextureFormat_RGB10A2 = 4,
        TextureFormat_RGBA16F = 5,
    };
    Q_ENUM(TextureFormat)

    explicit FrameData(QObject* parent = nullptr);

    QSize size() const { return m_size; }
    void setSize(const QSize& size);
    QRect geometry() const { return m_geometry; }
    void setGeometry(const QRect& geometry);
    qint64 timestampMs() const { return m_timestampMs; }
    void setTimestampMs(qint64 timestampMs);
    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType sourceType);
    QString layerId() const { return m_layerId; }
    void setLayerId(const QString& layerId);
    TextureFormat textureFormat() const { return m_textureFormat; }
    void setTextureFormat(TextureFormat textureFormat);

    // The untyped pointer leaves its real type to the subclass; a caller must know which kind of
    // frame it holds before casting.
    virtual void* getPlatformTextureHandle() const = 0;
    virtual QString getPlatformType() const = 0;

signals:
    void sizeChanged();
    void geometryChanged();
    void timestampMsChanged();
    void sourceTypeChanged();
    void layerIdChanged();
    void textureFormatChanged();

private:
    // None of these fields is locked, so a frame must not be written on one thread while another
    // reads it.
    QSize m_size;
    QRect m_geometry;
    // A new frame already holds 0, so setTimestampMs(0) on it emits nothing.
    qint64 m_timestampMs = 0;
    SourceType m_sourceType = SourceType_Screen;
    QString m_layerId;
    TextureFormat m_textureFormat = TextureFormat_BGRA8;
};

// Lets a QVariant hold the pointer; only the pointer is copied, so the variant does not own the
// frame.
Q_DECLARE_METATYPE(FrameData*)
