#include "CapturedFrames.h"

#include "TestEnvironment.h"
#include "capture/PixelFrameData.h"
#include "capture/ScreenCapture.h"

#include <cstring>

CapturedFrames::CapturedFrames(ScreenCapture* capture)
{
    // On the capture's thread, as the recording takes them: a frame queued to a receiver that
    // goes first would never be deleted.
    m_connection = connect(capture, &ScreenCapture::frameCaptured, this, [this](FrameData* frame) {
        {
            std::lock_guard lock(m_mutex);
            m_last = PixelBufferRef(static_cast<PixelFrameData*>(frame)->getPixelBuffer());
            m_geometry = frame->geometry();
        }
        ++m_count;
        delete frame;
    }, Qt::DirectConnection);
}

CapturedFrames::~CapturedFrames()
{
    // Before the members the receiver uses go.
    disconnect(m_connection);
}

PixelBufferRef CapturedFrames::last() const
{
    std::lock_guard lock(m_mutex);
    return m_last;
}

QRect CapturedFrames::geometry() const
{
    std::lock_guard lock(m_mutex);
    return m_geometry;
}

bool CapturedFrames::waitFor(int frames, int timeoutMs)
{
    const int target = m_count + frames;
    return TestEnvironment::waitFor([&] { return m_count >= target; }, timeoutMs);
}

QImage CapturedFrames::picture() const
{
    const PixelBufferRef m_last = last();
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
    const PixelBufferRef m_last = last();
    if (!m_last)
        return QColor();
    const std::uint8_t* p = m_last->planeData(0) + std::size_t(m_last->height() / 2) * m_last->planeStride(0)
        + std::size_t(m_last->width() / 2) * 4;
    return QColor(p[2], p[1], p[0]);
}
