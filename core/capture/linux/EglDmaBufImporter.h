#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PixelBuffer;

// Reads DMA-BUF pictures of layouts that only the graphics driver understands: imported into
// an EGL image on a display of its own (no window system), drawn into nothing, read back with
// OpenGL ES. Use one from one thread at a time.
class EglDmaBufImporter
{
public:
    struct Plane
    {
        int fd = -1;
        std::uint32_t offset = 0;
        std::uint32_t stride = 0;
    };

    // Null, with the reason, where EGL cannot import DMA-BUFs (no driver, no extension).
    static std::unique_ptr<EglDmaBufImporter> create(QString* why);
    ~EglDmaBufImporter();

    EglDmaBufImporter(const EglDmaBufImporter&) = delete;
    EglDmaBufImporter& operator=(const EglDmaBufImporter&) = delete;

    // The layout modifiers it can import pictures of that DRM format in.
    std::vector<std::uint64_t> modifiers(std::uint32_t drmFourcc) const;
    // Imports the picture and reads rect of it into target (of rect's size) as opaque BGRA.
    bool read(std::uint32_t drmFourcc, const QSize& size, std::uint64_t modifier, const std::vector<Plane>& planes,
              const QRect& rect, PixelBuffer& target);

private:
    struct Egl;
    explicit EglDmaBufImporter(std::unique_ptr<Egl> egl);

    std::unique_ptr<Egl> m_egl;
};
