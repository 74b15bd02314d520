/*
 * Shows the newest picture of a camera or an editor as a Qt Quick item. Frame signals end in
 * takePicture, which keeps one reference to the pixel buffer and asks for a repaint;
 * updatePaintNode then passes buffer, size and serial to a render node along with the fitted
 * rectangles. The output type decides which signal is listened to. The editor's signal is chosen
 * when the editor is set, so the type has to be set before it, while the engine may come before or
 * after.
 */
#include "editing/PreviewOutput.h"

#include "capture/FrameData.h"
#include "capture/PixelBuffer.h"
#include "editing/GLRenderNode.h"
#include "editing/KorvantaEditor.h"
#include "editing/PainterRenderNode.h"
#include "editing/PreviewOutputGeometry.h"
#include "recording/KorvantaEngine.h"

#include <QDateTime>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>

namespace {

// Mean time between calls, logged every 60 calls.
class IntervalStatistic
{
public:
    // Only the pointer is kept, so the text must outlive the object; the callers pass string
    // literals.
    explicit IntervalStatistic(const char* what)
        : m_what(what)
    {
    }
    void tick()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The first call has no predecessor and adds 0 to the total.
        if (m_last < 0)
            m_last = now;
        m_total += now - m_last;
        m_last = now;
        if (++m_count >= 60) {
            qDebug() << m_what << m_count << "frames:" << float(m_total) / m_count << "ms";
            m_total = 0;
            m_count = 0;
        }
    }

private:
    const char* m_what;
    qint64 m_last = -1;
    qint64 m_total = 0;
    int m_count = 0;
};

// qFuzzyCompare is relative to the smaller value, so 0 and any other number count as different,
// however close.
bool fuzzyEqual(double a, double b)
{
    return a == b || qFuzzyCompare(a, b);
}

} // namespace

PreviewOutput::PreviewOutput(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents, true);
}

PreviewOutput::~PreviewOutput()
{
    if (m_pixelBuffer)
        m_pixelBuffer->release();
}

void PreviewOutput::setFillMode(FillMode mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    update();
    emit fillModeChanged();
}

void PreviewOutput::setCornerRadius(double radius)
{
    // Clamped before the comparison, so setting 1.4 while the radius is 1 changes nothing and
    // emits nothing.
    radius = std::clamp(radius, 0.0, 1.0);
    if (fuzzyEqual(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    update();
    emit cornerRadiusChanged();
}

void PreviewOutput::connectCamera()
{
    // Setting the type and setting the engine can both lead here; the unique connection keeps a
    // frame from being delivered twice.
    connect(m_engine, &KorvantaEngine::cameraFrameReady, this, &PreviewOutput::receiveCameraFrameData,
            Qt::UniqueConnection);
}

void PreviewOutput::setOutputType(OutputType type)
{
    if (type == m_outputType)
        return;
    m_outputType = type;
    if (type == OutputType_Camera && m_engine)
        connectCamera();
    emit outputTypeChanged();
}

void PreviewOutput::setKorvantaEngine(KorvantaEngine* engine)
{
    if (engine == m_engine)
        return;
    // Done while m_engine still points to the old engine, or its frames would go on arriving here.
    if (m_engine)
        disconnect(m_engine, &KorvantaEngine::cameraFrameReady, this, &PreviewOutput::receiveCameraFrameData);
    m_engine = engine;
    if (m_engine && m_outputType == OutputType_Camera)
        connectCamera();
    emit korvantaEngineChanged();
}

void PreviewOutput::setKorvantaEditor(KorvantaEditor* editor)
{
    if (editor == m_editor)
        return;
    if (m_editor) {
        // Both signals are cut, since the output type may have changed after the connection was
        // made.
        disconnect(m_editor, &KorvantaEditor::updateFrame, this, &PreviewOutput::receiveEditorFrameData);
        disconnect(m_editor, &KorvantaEditor::updateCropFrame, this, &PreviewOutput::receiveEditorFrameData);
    }
    m_editor = editor;
    if (m_editor && m_outputType == OutputType_Playback)
        connect(m_editor, &KorvantaEditor::updateFrame, this, &PreviewOutput::receiveEditorFrameData);
    else if (m_editor && m_outputType == OutputType_Crop)
        connect(m_editor, &KorvantaEditor::updateCropFrame, this, &PreviewOutput::receiveEditorFrameData);
    emit korvantaEditorChanged();
}

void PreviewOutput::takePicture(PixelBuffer* buffer)
{
    if (buffer != m_pixelBuffer) {
        // The new buffer is retained before the old one is released, and the same buffer coming
        // again keeps its single reference. The buffer must not be null.
        buffer->retain();
        if (m_pixelBuffer)
            m_pixelBuffer->release();
        m_pixelBuffer = buffer;
    }
    m_frameSize = buffer->size();
    // Counts up even for the same buffer pointer, so new content in a reused buffer still carries
    // a new number to the node.
    ++m_pictureSerial;
    update();
}

void PreviewOutput::receiveCameraFrameData(FrameData* frameData)
{
    if (!frameData) {
        qWarning() << "[PreviewOutput] 相机帧为空";
        return;
    }
    auto* buffer = static_cast<PixelBuffer*>(frameData->getPlatformTextureHandle());
    if (!buffer) {
        qWarning() << "[PreviewOutput] 相机帧纹理句柄为空";
        return;
    }
    takePicture(buffer);
}

void PreviewOutput::receiveEditorFrameData(FrameData* frameData)
{
    // Static, so the average runs over all items together.
    static IntervalStatistic statistic("receiveEditorFrameData average delta over last");
    if (!frameData)
        return;
    statistic.tick();
    if (auto* buffer = static_cast<PixelBuffer*>(frameData->getPlatformTextureHandle())) {
        takePicture(buffer);
        if (window())
            window()->update();
    } else {
        qWarning() << "[PreviewOutput] 编辑器帧纹理句柄为空";
    }
    // Editor frames are owned by the receiver, unlike camera frames, and takePicture has already
    // retained the buffer. Each frame must therefore reach only one item.
    delete frameData;
}

void PreviewOutput::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone needs no new node data, because the geometry depends only on the item's size.
    if (!fuzzyEqual(newGeometry.width(), oldGeometry.width()) || !fuzzyEqual(newGeometry.height(), oldGeometry.height()))
        update();
}

void PreviewOutput::componentComplete()
{
    QQuickItem::componentComplete();
    // Drawn through its own layer, the size of the item.
    if (QObject* layer = property("layer").value<QObject*>())
        layer->setProperty("enabled", true);
}

// Qt calls this while the GUI thread is blocked, so the members can be read without a lock.
// Deleting the old node and returning null leaves the item empty.
QSGNode* PreviewOutput::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    static IntervalStatistic statistic("updatePaintNode average delta over last");
    statistic.tick();
    if (!window()) {
        qWarning() << "[PreviewOutput] 窗口为空";
        delete oldNode;
        return nullptr;
    }
    if (!m_pixelBuffer) {
        delete oldNode;
        return nullptr;
    }
    auto* node = static_cast<PixelBufferRenderNode*>(oldNode);
    // The graphics API is looked at only when a node is first made; later calls update that same
    // node.
    if (!node) {
        if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            node = new PainterRenderNode(this);
        else
            node = new GLRenderNode(this);
    }
    node->syncItem(this);
    node->setPixelBuffer(m_pixelBuffer, m_frameSize, m_pictureSerial);

    using Fit = PreviewOutputGeometry::Fit;
    // Camera pictures ignore the fill mode. For the others the mode is cast by number, so the
    // values of FillMode and Fit must stay in step.
    const Fit fit = m_outputType == OutputType_Camera ? Fit::CenterSquare : Fit(m_fillMode);
    const PreviewOutputGeometry geometry = PreviewOutputGeometry::compute(fit, m_frameSize, size());
    if (m_outputType == OutputType_Camera)
        node->setCornerRadius(float(m_cornerRadius));
    node->setTargetRect(geometry.target);
    const QRectF& s = geometry.source;
    // The source is passed on in fractions of the frame: x 420 and width 1080 in a frame 1920 wide
    // become 0.21875 and 0.5625.
    node->setSourceRect(QRectF(s.x() / m_frameSize.width(), s.y() / m_frameSize.height(),
                               s.width() / m_frameSize.width(), s.height() / m_frameSize.height()));
    // The node is usually the same object as before, so it has to be marked for the scene graph to
    // draw it again.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}
