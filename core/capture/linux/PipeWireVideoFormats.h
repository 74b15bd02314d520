#pragma once

#include <QSize>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct spa_pod;
struct spa_pod_builder;

// The picture formats a screen-cast stream is asked for: 32-bit RGB in either byte order, in
// shared memory always, as DMA-BUF with the modifiers given (where the compositor offers no
// shared memory).
namespace PipeWireVideoFormats {

// DRM's layout modifiers that need no driver to read: rows one after another, and "the driver
// knows" (an implicit layout that only an import can read).
constexpr std::uint64_t kLinearModifier = 0;
constexpr std::uint64_t kInvalidModifier = 0x00ffffffffffffffULL;

// The four stream formats (spa_video_format), in the order they are offered.
const std::vector<std::uint32_t>& supportedFormats();
// Whether the format stores red first (RGBx, RGBA) rather than blue first (BGRx, BGRA).
bool isRedFirst(std::uint32_t format);
// The DRM fourcc of the same layout, 0 for a format not offered.
std::uint32_t drmFourcc(std::uint32_t format);

// Modifiers a DMA-BUF picture of each format can be read with, by spa_video_format.
using Modifiers = std::map<std::uint32_t, std::vector<std::uint64_t>>;

// The EnumFormat parameters: shared memory first, then DMA-BUF for the formats that have
// modifiers. The pods live in the builder's memory.
std::vector<const spa_pod*> enumFormats(spa_pod_builder* builder, int fps, const Modifiers& modifiers);

struct Negotiated
{
    std::uint32_t format = 0; // spa_video_format
    QSize size;
    std::optional<std::uint64_t> modifier; // set for DMA-BUF
    // A DMA-BUF format whose modifier the producer has yet to choose (it announces the format
    // again once it has).
    bool modifierPending = false;
};

// The negotiated Format parameter, or nothing when it is not one of the offered formats.
std::optional<Negotiated> parse(const spa_pod* format);

}
