/*
 * Draws a time into a picture as 24 black or white cells and reads it back. paint() builds a word
 * with the time in the low 20 bits and a checksum in the 4 above; read() collects the word from
 * the brightness of the cells and accepts it when the checksum agrees. Both take the cell
 * positions from gridRect() and cellRect(), so a change there moves them together.
 */
#include "TimeBarcode.h"

#include <QColor>

#include <algorithm>

namespace TimeBarcode {

namespace {

constexpr int kDataBits = 20;
constexpr double kInset = 0.1; // of the square, on each side

// Adds up the five hex digits of the value. For 1000 (0x3E8) that is 8 + 14 + 3 = 25 (0x19); the
// XOR gives 0x1C and the mask 0xC, so the whole word is 0xC003E8.
quint32 checksum(quint32 value)
{
    quint32 sum = 0;
    for (int shift = 0; shift < kDataBits; shift += 4)
        sum += (value >> shift) & 0xF;
    return (sum ^ 0x5) & 0xF; // never all zero for time 0, so a black picture is no code
}

quint32 codeWord(qint64 ms)
{
    // Times outside the 20 bits stick at the ends: negative ones become 0, and those beyond about
    // 17 minutes stay at kMaxMs.
    const quint32 value = quint32(std::clamp<qint64>(ms, 0, kMaxMs));
    return value | (checksum(value) << kDataBits);
}

// The grid's rectangle inside a picture of this rectangle.
QRectF gridRect(const QRectF& frame)
{
    // A 1920x1080 picture has its square at x 420 with side 1080; the inset of 108 leaves a grid
    // of 864x864 at (528, 108), with cells of 144x216.
    const double side = std::min(frame.width(), frame.height());
    const QRectF square(frame.x() + (frame.width() - side) / 2, frame.y() + (frame.height() - side) / 2,
                        side, side);
    return square.adjusted(side * kInset, side * kInset, -side * kInset, -side * kInset);
}

QRectF cellRect(const QRectF& grid, int bit)
{
    const double w = grid.width() / kColumns;
    const double h = grid.height() / kRows;
    // Bits run row by row from the top left, lowest first: bit 7 is the second cell of the second
    // row.
    return QRectF(grid.x() + (bit % kColumns) * w, grid.y() + (bit / kColumns) * h, w, h);
}

} // namespace

void paint(uchar* bgra, int width, int height, int stride, qint64 ms)
{
    const quint32 word = codeWord(ms);
    const QRectF grid = gridRect(QRectF(0, 0, width, height));
    for (int bit = 0; bit < kColumns * kRows; ++bit) {
        // Rounding outwards leaves no unpainted gap between cells; where neighbours overlap, the
        // later bit wins.
        const QRect cell = cellRect(grid, bit).toAlignedRect();
        const uchar level = (word >> bit) & 1 ? 235 : 16;
        for (int y = std::max(cell.top(), 0); y <= std::min(cell.bottom(), height - 1); ++y) {
            uchar* row = bgra + qsizetype(y) * stride;
            for (int x = std::max(cell.left(), 0); x <= std::min(cell.right(), width - 1); ++x) {
                row[x * 4] = level;
                row[x * 4 + 1] = level;
                row[x * 4 + 2] = level;
                row[x * 4 + 3] = 255;
            }
        }
    }
}

std::optional<qint64> read(const QImage& image, const QRectF& frameRect)
{
    const QRectF grid = gridRect(frameRect);
    quint32 word = 0;
    for (int bit = 0; bit < kColumns * kRows; ++bit) {
        const QRectF cell = cellRect(grid, bit);
        // The middle of the cell: edges blur under scaling and coding.
        const QRect core = QRectF(cell.center().x() - cell.width() * 0.2, cell.center().y() - cell.height() * 0.2,
                                  cell.width() * 0.4, cell.height() * 0.4)
                               .toRect();
        qint64 sum = 0;
        qint64 count = 0;
        for (int y = std::max(core.top(), 0); y <= std::min(core.bottom(), image.height() - 1); ++y)
            for (int x = std::max(core.left(), 0); x <= std::min(core.right(), image.width() - 1); ++x) {
                sum += qGray(image.pixel(x, y));
                ++count;
            }
        // A cell wholly outside the image has no brightness to judge, and guessing a bit could
        // yield a wrong time.
        if (count == 0)
            return std::nullopt;
        if (sum / count >= 128)
            word |= 1u << bit;
    }
    const quint32 value = word & ((1u << kDataBits) - 1);
    // One misread cell is always caught, as it shifts the digit sum by 1, 2, 4 or 8 or alters the
    // check itself. Several errors can cancel out.
    if ((word >> kDataBits) != checksum(value))
        return std::nullopt;
    return qint64(value);
}

} // namespace TimeBarcode
