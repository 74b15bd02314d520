#pragma once

#include "editing/PixelBufferRenderNode.h"

#include <QMatrix4x4>

#include <memory>

struct GLNodeResources;

// The picture drawn inside Qt Quick's OpenGL render pass: the buffer's planes are uploaded as
// textures when a new picture comes (BGRA directly; NV12 as a luma and an interleaved chroma
// texture, turned into RGB with BT.709 in the fragment stage) and drawn as one quad.
class GLRenderNode : public PixelBufferRenderNode
{
public:
    explicit GLRenderNode(QQuickItem* item);
    ~GLRenderNode() override;

    StateFlags changedStates() const override;
    void prepare() override;
    void render(const RenderState* state) override;
    void releaseResources() override;

private:
    bool initResources();
    bool uploadTextures();

    std::unique_ptr<GLNodeResources> m_resources;
    bool m_initialized = false;
    // The picture the textures hold (0: none).
    quint64 m_uploadedSerial = 0;
    QMatrix4x4 m_modelView;
};
