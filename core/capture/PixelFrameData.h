#pragma once

#include "capture/FrameData.h"
#include "capture/PixelBuffer.h"

// A frame that holds one reference to a PixelBuffer for its whole life.
class PixelFrameData : public FrameData
{
    Q_OBJECT

public:
    PixelFrameData(PixelBuffer* pixelBuffer, QObject* parent = nullptr);
    ~PixelFrameData() override;

    void* getPlatformTextureHandle() const override;
    QString getPlatformType() const override;
    PixelBuffer* getPixelBuffer() const { return m_pixelBuffer; }

private:
    PixelBuffer* m_pixelBuffer = nullptr;
};
