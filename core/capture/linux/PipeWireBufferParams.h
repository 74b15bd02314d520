#pragma once

#include <vector>

struct spa_pod;
struct spa_pod_builder;

// What a screen-cast stream asks of the producer's buffers once a format is agreed: shared
// memory (or DMA-BUF for a format with a modifier), the header, the crop rectangle and, where the
// cursor travels beside the picture, room for its position and bitmap.
namespace PipeWireBufferParams {

// Room for a cursor bitmap of this side, 4 bytes a pixel.
constexpr int kCursorSide = 256;
constexpr int kMaxCursorSide = 1024;

std::vector<const spa_pod*> build(spa_pod_builder* builder, bool dmaBuf, bool cursorMetadata);

}
