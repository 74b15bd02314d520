#pragma once

#include "editing/KorvantaEditor.h"
#include "recording/KorvantaEngine.h"

#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QtQml/qqmlregistration.h>

class FrameData;
class PixelBuffer;

// Shows the latest frame of the editor's preview, of its crop dialog or of the recorder's
// camera. Keeps one reference to the newest picture and draws it through a render node of
// the window's scene-graph back-end (OpenGL, or QPainter for the software back-end).
class PreviewOutput : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(OutputType outputType READ outputType WRITE setOutputType NOTIFY outputTypeChanged)
    Q_PROPERTY(KorvantaEngine* korvantaEngine READ korvantaEngine WRITE setKorvantaEngine NOTIFY korvantaEngineChanged)
    Q_PROPERTY(KorvantaEditor* korvantaEditor READ korvantaEditor WRITE setKorvantaEditor NOTIFY korvantaEditorChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    enum FillMode {
        PreserveAspectFit = 0,
        PreserveAspectCrop = 1,
        Stretch = 2,
    };
    Q_ENUM(FillMode)

    enum OutputType {
        OutputType_All = 0,
        OutputType_Camera = 1,
        OutputType_Playback = 2,
        OutputType_Crop = 3,
    };
    Q_ENUM(OutputType)

    explicit PreviewOutput(QQuickItem* parent = nullptr);
    ~PreviewOutput() override;

    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    OutputType outputType() const { return m_outputType; }
    void setOutputType(OutputType type);
    KorvantaEngine* korvantaEngine() const { return m_engine; }
    void setKorvantaEngine(KorvantaEngine* engine);
    KorvantaEditor* korvantaEditor() const { return m_editor; }
    void setKorvantaEditor(KorvantaEditor* editor);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

signals:
    void fillModeChanged();
    void cornerRadiusChanged();
    void outputTypeChanged();
    void korvantaEngineChanged();
    void korvantaEditorChanged();

public slots:
    // Borrowed: the recording path deletes the frame after the call.
    void receiveCameraFrameData(FrameData* frameData);
    // Owned: deleted here once its picture is taken.
    void receiveEditorFrameData(FrameData* frameData);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    void takePicture(PixelBuffer* buffer);
    void connectCamera();

    PixelBuffer* m_pixelBuffer = nullptr;
    QSize m_frameSize;
    // Counts the pictures taken, so the node takes in each new one once.
    quint64 m_pictureSerial = 0;
    FillMode m_fillMode = PreserveAspectFit;
    double m_cornerRadius = 1.0;
    QPointer<KorvantaEngine> m_engine;
    QPointer<KorvantaEditor> m_editor;
    OutputType m_outputType = OutputType_All;
};
