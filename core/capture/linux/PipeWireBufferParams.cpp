/*
 * Builds the parameters as pods in the caller's builder: one for the buffers themselves, then one
 * for each kind of metadata. The returned pointers lead into the builder's memory and hold no
 * longer than it does. An entry that found no room is dropped, so the list may be shorter than
 * what was asked.
 */
#include "capture/linux/PipeWireBufferParams.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/param.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cstdint>

namespace {
// Bytes for both headers plus the bitmap: a side of 256 needs 262144 bytes of pixels on top of the
// headers.
constexpr int cursorMetaSize(int side)
{
    return int(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

const spa_pod* meta(spa_pod_builder* b, std::uint32_t type, int size)
{
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                                                  SPA_PARAM_META_type, SPA_POD_Id(type),
                                                                  SPA_PARAM_META_size, SPA_POD_Int(size)));
}
}

namespace PipeWireBufferParams {

std::vector<const spa_pod*> build(spa_pod_builder* b, bool dmaBuf, bool cursorMetadata)
{
    std::vector<const spa_pod*> params;
    // The data types are a bit mask, one bit for each acceptable kind, so shared memory can offer
    // two at once.
    const int dataTypes = dmaBuf ? (1 << SPA_DATA_DmaBuf) : (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr);
    // A DMA-BUF picture may come in several planes (a layout with its own metadata plane).
    const int maxBlocks = dmaBuf ? 4 : 1;
    params.push_back(static_cast<const spa_pod*>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
        SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 16),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_CHOICE_RANGE_Int(1, 1, maxBlocks),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(dataTypes))));
    params.push_back(meta(b, SPA_META_Header, sizeof(spa_meta_header)));
    params.push_back(meta(b, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    // The size is a range, so a producer with smaller or larger cursors can still agree on one.
    if (cursorMetadata)
        params.push_back(static_cast<const spa_pod*>(spa_pod_builder_add_object(
            b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
            SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(cursorMetaSize(kCursorSide), cursorMetaSize(1), cursorMetaSize(kMaxCursorSide)))));
    // A builder that ran out of room gives no pod.
    params.erase(std::remove(params.begin(), params.end(), nullptr), params.end());
    return params;
}

}
