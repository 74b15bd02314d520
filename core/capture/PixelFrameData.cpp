/*
 * Retains the buffer on construction and releases it on destruction. The handle is the PixelBuffer
 * pointer itself, lent without a new reference, so a user who outlives the frame must retain it.
 */
#include "capture/PixelFrameData.h"

PixelFrameData::PixelFrameData(PixelBuffer* pixelBuffer, QObject* parent)
    : FrameData(parent)
    , m_pixelBuffer(pixelBuffer)
{
    if (m_pixelBuffer)
        m_pixelBuffer->retain();
}

PixelFrameData::~PixelFrameData()
{
    if (m_pixelBuffer) {
        m_pixelBuffer->release();
        m_pixelBuffer = nullptr;
    }
}

void* PixelFrameData::getPlatformTextureHandle() const
{
    return m_pixelBuffer;
}

QString PixelFrameData::getPlatformType() const
{
    return QStringLiteral("linux");
}
