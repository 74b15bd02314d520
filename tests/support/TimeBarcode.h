#pragma once

#include <QImage>
#include <QRectF>
#include <QtGlobal>

#include <optional>

// A time in milliseconds drawn into a picture as a grid of black and white cells, big enough
// to survive scaling and lossy coding. The grid fills the picture's centred square (so a
// camera picture cut to a square keeps it whole): 20 bits of time and a 4-bit check.
namespace TimeBarcode {

constexpr int kColumns = 6;
constexpr int kRows = 4;
constexpr qint64 kMaxMs = (1 << 20) - 1;

// Paints the code of ms over a BGRA picture.
void paint(uchar* bgra, int width, int height, int stride, qint64 ms);

// Reads the code of a picture that covers frameRect (in the image's pixels); empty when the
// cells do not form a valid code.
std::optional<qint64> read(const QImage& image, const QRectF& frameRect);

} // namespace TimeBarcode
