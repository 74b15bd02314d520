/*
 * Writes the formats a stream offers as pods and reads back the one agreed on. enumFormats() makes
 * one object for shared memory and one more for each pixel format that has modifiers, all begun by
 * beginVideoRaw() with the same ranges of size and rate. parse() accepts just the formats and
 * sizes that were offered, so code that takes a Negotiated from it need not check them again.
 */
#include "capture/linux/PipeWireVideoFormats.h"

#include <spa/param/format-utils.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>

namespace {
// The first character lands in the lowest byte: 'X', 'R', '2', '4' gives 0x34325258.
constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
    return std::uint32_t(a) | std::uint32_t(b) << 8 | std::uint32_t(c) << 16 | std::uint32_t(d) << 24;
}

// Both the upper end of the size range offered and the limit parse() enforces; it keeps the casts
// to int and a row's byte count (16384 * 4 = 65536) far from overflow.
constexpr int kMaxSide = 16384;

// Leaves the object open: the caller adds the pixel format, and a modifier if there is one, then
// pops the same frame to get the finished pod.
void beginVideoRaw(spa_pod_builder* b, spa_pod_frame* frame, int fps)
{
    spa_pod_builder_push_object(b, frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);
    const spa_rectangle defaultSize{1920, 1080};
    const spa_rectangle minSize{1, 1};
    const spa_rectangle maxSize{kMaxSide, kMaxSide};
    spa_pod_builder_add(b, SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize), 0);
    // Compositors announce 0/1 (variable); the stream's own rate only leads the choice.
    const spa_fraction defaultRate{std::uint32_t(std::max(1, fps)), 1};
    const spa_fraction minRate{0, 1};
    const spa_fraction maxRate{1000, 1};
    spa_pod_builder_add(b, SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate),
                        0);
}
}

namespace PipeWireVideoFormats {

const std::vector<std::uint32_t>& supportedFormats()
{
    static const std::vector<std::uint32_t> formats{SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                                    SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA};
    return formats;
}

bool isRedFirst(std::uint32_t format)
{
    return format == SPA_VIDEO_FORMAT_RGBx || format == SPA_VIDEO_FORMAT_RGBA;
}

std::uint32_t drmFourcc(std::uint32_t format)
{
    // DRM names the channels from the top of a little-endian word and SPA in memory order, so the
    // names run backwards: BGRx is XR24 and RGBx is XB24.
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
        return fourcc('X', 'R', '2', '4');
    case SPA_VIDEO_FORMAT_BGRA:
        return fourcc('A', 'R', '2', '4');
    case SPA_VIDEO_FORMAT_RGBx:
        return fourcc('X', 'B', '2', '4');
    case SPA_VIDEO_FORMAT_RGBA:
        return fourcc('A', 'B', '2', '4');
    default:
        return 0;
    }
}

std::vector<const spa_pod*> enumFormats(spa_pod_builder* b, int fps, const Modifiers& modifiers)
{
    std::vector<const spa_pod*> params;
    const std::vector<std::uint32_t>& formats = supportedFormats();
    // Shared memory first: the link takes the first of ours the producer can give.
    spa_pod_frame object{};
    beginVideoRaw(b, &object, fps);
    spa_pod_frame choice{};
    spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(b, &choice, SPA_CHOICE_Enum, 0);
    // The first value of an Enum choice is its default and the alternatives follow it, so the
    // preferred format is written twice: BGRx, then BGRx, BGRA, RGBx, RGBA.
    spa_pod_builder_id(b, formats.front());
    for (std::uint32_t format : formats)
        spa_pod_builder_id(b, format);
    spa_pod_builder_pop(b, &choice);
    params.push_back(static_cast<const spa_pod*>(spa_pod_builder_pop(b, &object)));

    for (std::uint32_t format : formats) {
        const auto found = modifiers.find(format);
        // The list is empty once each of a format's modifiers has failed to import; the format is
        // then offered in shared memory alone.
        if (found == modifiers.end() || found->second.empty())
            continue;
        // One object per format, because the modifiers that can be read may differ from format to
        // format.
        beginVideoRaw(b, &object, fps);
        spa_pod_builder_add(b, SPA_FORMAT_VIDEO_format, SPA_POD_Id(format), 0);
        // The producer, which allocates, picks the modifier.
        spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_modifier, SPA_POD_PROP_FLAG_MANDATORY | SPA_POD_PROP_FLAG_DONT_FIXATE);
        spa_pod_builder_push_choice(b, &choice, SPA_CHOICE_Enum, 0);
        // The default comes first here as well. Pods have no unsigned 64-bit type, so the
        // modifier's bits travel as a signed long, and the cast changes none of them.
        spa_pod_builder_long(b, std::int64_t(found->second.front()));
        for (std::uint64_t modifier : found->second)
            spa_pod_builder_long(b, std::int64_t(modifier));
        spa_pod_builder_pop(b, &choice);
        params.push_back(static_cast<const spa_pod*>(spa_pod_builder_pop(b, &object)));
    }
    // A builder that ran out of room gives no pod.
    params.erase(std::remove(params.begin(), params.end(), nullptr), params.end());
    return params;
}

std::optional<Negotiated> parse(const spa_pod* format)
{
    if (!format)
        return std::nullopt;
    std::uint32_t mediaType = 0;
    std::uint32_t mediaSubtype = 0;
    if (spa_format_parse(format, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video
        || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return std::nullopt;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(format, &info) < 0)
        return std::nullopt;
    const std::vector<std::uint32_t>& formats = supportedFormats();
    if (std::find(formats.begin(), formats.end(), std::uint32_t(info.format)) == formats.end())
        return std::nullopt;
    if (info.size.width == 0 || info.size.height == 0 || info.size.width > kMaxSide || info.size.height > kMaxSide)
        return std::nullopt;
    Negotiated negotiated;
    negotiated.format = info.format;
    negotiated.size = QSize(int(info.size.width), int(info.size.height));
    // The flag tells a DMA-BUF from shared memory, not the value: the linear modifier is 0, the
    // same as the field holds when no modifier was given.
    if (info.flags & SPA_VIDEO_FLAG_MODIFIER) {
        negotiated.modifier = info.modifier;
        const spa_pod_prop* prop = spa_pod_find_prop(format, nullptr, SPA_FORMAT_VIDEO_modifier);
        std::uint32_t values = 0;
        std::uint32_t choice = SPA_CHOICE_None;
        if (prop)
            spa_pod_get_values(&prop->value, &values, &choice);
        // A modifier that is settled comes as a plain value or a choice of type None. One still
        // open comes as an Enum, whose count includes the default: a default and one alternative
        // make 2, so the choice is pending.
        negotiated.modifierPending = choice != SPA_CHOICE_None && values > 1;
    }
    return negotiated;
}

}
