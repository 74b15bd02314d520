/*
 * Draws a computed pattern into pixel buffers and measures how far two rendered images differ.
 * make() asks patternAt() for each pixel's colour and either stores it as BGRA or sends it through
 * toYuv() and clampByte() into luma and chroma planes. compare() works on finished images and does
 * not need the buffers. Nothing is kept between calls, so the same arguments give the same
 * picture.
 */
#include "TestPictures.h"

#include <QColor>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TestPictures {

// Red runs 0 to 255 from left to right, green from top to bottom, and blue jumps between 40 and
// 220 in 16-pixel squares. The max() keeps a picture one pixel wide or high from dividing by zero.
Rgb patternAt(int x, int y, int width, int height)
{
    const int checker = ((x / 16) + (y / 16)) % 2;
    return {x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), checker ? 220 : 40};
}

namespace {
std::uint8_t clampByte(double v)
{
    return std::uint8_t(std::clamp(std::lround(v), 0l, 255l));
}

// Results stay unrounded so that chroma can be averaged first. Full-range BT.601 red gives v =
// 0.701 / 1.402 = 0.5 and cr = 255.5, which clampByte() brings back to 255. Video range keeps luma
// within 16 to 235.
void toYuv(const Rgb& c, bool bt601, bool fullRange, double& y, double& cb, double& cr)
{
    const double kr = bt601 ? 0.299 : 0.2126;
    const double kb = bt601 ? 0.114 : 0.0722;
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double luma = kr * r + (1 - kr - kb) * g + kb * b;
    const double u = (b - luma) / (2 * (1 - kb));
    const double v = (r - luma) / (2 * (1 - kr));
    y = fullRange ? luma * 255 : 16 + 219 * luma;
    cb = fullRange ? 128 + 255 * u : 128 + 224 * u;
    cr = fullRange ? 128 + 255 * v : 128 + 224 * v;
}
}

PixelBufferRef make(PixelBuffer::Format format, int width, int height, int bufferHeight, bool bt601)
{
    // The default of 0 is raised to height, which leaves no magenta rows; 1088 for a height of
    // 1080 leaves 8.
    bufferHeight = std::max(bufferHeight, height);
    auto buffer = PixelBufferRef::adopt(PixelBuffer::create(format, width, bufferHeight));
    auto colour = [&](int x, int y) {
        return y < height ? patternAt(x, y, width, height) : Rgb{255, 0, 255};
    };
    if (format == PixelBuffer::Format::BGRA8) {
        for (int y = 0; y < bufferHeight; ++y) {
            std::uint8_t* line = buffer->planeData(0) + y * buffer->planeStride(0);
            for (int x = 0; x < width; ++x) {
                const Rgb c = colour(x, y);
                line[4 * x] = std::uint8_t(c.b);
                line[4 * x + 1] = std::uint8_t(c.g);
                line[4 * x + 2] = std::uint8_t(c.r);
                line[4 * x + 3] = 255;
            }
        }
        return buffer;
    }
    const bool fullRange = format == PixelBuffer::Format::NV12FullRange;
    for (int y = 0; y < bufferHeight; ++y) {
        std::uint8_t* line = buffer->planeData(0) + y * buffer->planeStride(0);
        for (int x = 0; x < width; ++x) {
            double l, u, v;
            toYuv(colour(x, y), bt601, fullRange, l, u, v);
            line[x] = clampByte(l);
        }
    }
    // One chroma sample covers a 2 x 2 block: k = 0 to 3 visits its pixels row by row, and the
    // mean is rounded once.
    for (int cy = 0; cy < bufferHeight / 2; ++cy) {
        for (int cx = 0; cx < width / 2; ++cx) {
            double su = 0, sv = 0;
            for (int k = 0; k < 4; ++k) {
                double l, u, v;
                toYuv(colour(2 * cx + k % 2, 2 * cy + k / 2), bt601, fullRange, l, u, v);
                su += u / 4;
                sv += v / 4;
            }
            if (format == PixelBuffer::Format::I420) {
                buffer->planeData(1)[cy * buffer->planeStride(1) + cx] = clampByte(su);
                buffer->planeData(2)[cy * buffer->planeStride(2) + cx] = clampByte(sv);
            } else {
                std::uint8_t* uv = buffer->planeData(1) + cy * buffer->planeStride(1);
                uv[2 * cx] = clampByte(su);
                uv[2 * cx + 1] = clampByte(sv);
            }
        }
    }
    return buffer;
}

// Both images must hold 32-bit QRgb pixels, as the lines are read that way. Different sizes give
// pixels = -1, so a test for 0 fails; two null images count as equal.
Difference compare(const QImage& a, const QImage& b, int tolerance)
{
    Difference d;
    if (a.size() != b.size()) {
        d.pixels = -1;
        return d;
    }
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int diff = std::max({std::abs(qRed(la[x]) - qRed(lb[x])),
                                       std::abs(qGreen(la[x]) - qGreen(lb[x])),
                                       std::abs(qBlue(la[x]) - qBlue(lb[x])),
                                       std::abs(qAlpha(la[x]) - qAlpha(lb[x]))});
            d.largest = std::max(d.largest, diff);
            if (diff > tolerance) {
                if (d.pixels == 0)
                    d.firstAt = QStringLiteral("(%1, %2): %3 vs %4")
                                    .arg(x).arg(y)
                                    .arg(QColor::fromRgba(la[x]).name(QColor::HexArgb),
                                         QColor::fromRgba(lb[x]).name(QColor::HexArgb));
                ++d.pixels;
            }
        }
    }
    return d;
}

// Creates the folder on demand; callers skip saving when the result is empty.
QString sceneFolder()
{
    const QString build = qEnvironmentVariable("KORVANTA_BUILD_DIR");
    if (build.isEmpty())
        return {};
    const QString folder = build + QStringLiteral("/tests/compose-scenes");
    QDir().mkpath(folder);
    return folder;
}

} // namespace TestPictures
