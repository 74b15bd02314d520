#include "CapturedFrames.h"

#include "TestEnvironment.h"
#include "capture/PixelFrameData.h"
#include "capture/ScreenCapture.h"

#include <cstring>

CapturedFrames::CapturedFrames(ScreenCapture* capture)
{
    connect(capture, &ScreenCapture::frameCaptured, this, [this](FrameData* frame) {
        ++m_count;
        m_last = PixelBufferRef(static_cast<PixelFrameData*>(frame)->getPixelBuffer());
        m_geometry = frame->geometry();
        delete frame;
    }, Qt::QueuedConnection);
}

bool CapturedFrames::waitFor(int frames, int timeoutMs)
{
    const int target = m_count + frames;
    return TestEnvironment::waitFor([&] { return m_count >= target; }, timeoutMs);
}

QImage CapturedFrames::picture() const
{
    if (!m_last)
        return QImage();
    // BGRA bytes are RGB32's words on this little-endian machine.
    QImage image(m_last->width(), m_last->height(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), m_last->planeData(0) + std::size_t(y) * m_last->planeStride(0),
                    std::size_t(image.width()) * 4);
    return image;
}

QColor CapturedFrames::middle() const
{
    if (!m_last)
        return QColor();
    const std::uint8_t* p = m_last->planeData(0) + std::size_t(m_last->height() / 2) * m_last->planeStride(0)
        + std::size_t(m_last->width() / 2) * 4;
    return QColor(p[2], p[1], p[0]);
}
