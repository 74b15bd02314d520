#pragma once

#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>

class PixelBuffer;
struct spa_buffer;

// Copies the picture of a stream buffer into an opaque BGRA8 buffer, reading only what lies
// inside the memory the producer handed over.
namespace PipeWirePictureCopy {

// The part of a frame of that size to keep: the producer's crop (SPA_META_VideoCrop) where it
// gives one, cut to the frame, else the whole frame.
QRect visibleRect(spa_buffer* buffer, const QSize& frameSize);

// Rows of 32-bit pixels, blue or red first, into BGRA with alpha 255; dst may be src.
void convertRow(const std::uint8_t* src, std::uint8_t* dst, int pixels, bool redFirst);

// Copies rect of a picture whose first row starts offset bytes into memory of size bytes, rows
// stride bytes apart, into target (of rect's size). False, with nothing read, when any of it
// would lie outside the memory.
bool copy(const std::uint8_t* memory, std::size_t size, std::size_t offset, std::int64_t stride, const QRect& rect,
          bool redFirst, PixelBuffer& target);

}
