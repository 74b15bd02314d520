/*
 * Picks a camera format in two steps that must run in order. chooseFormat() looks for the
 * requested rate within Full HD, and applyPreset() then prefers a fixed capture size, even if that
 * means giving up the rate. Both go by the order of the camera's list, and the resulting
 * formatIndex is valid only for that same list.
 */
#include "capture/CameraFormatSelection.h"

#include <algorithm>

namespace {

bool holdsRate(const CameraDevice::Format& format, int fps)
{
    return std::any_of(format.rates.begin(), format.rates.end(),
                       [fps](const CameraDevice::RateRange& range) { return range.contains(fps); });
}

bool fitsFullHd(const QSize& size)
{
    return size.width() <= 1920 && size.height() <= 1080;
}

} // namespace

CameraFormatSelection::Choice CameraFormatSelection::chooseFormat(
    const QList<CameraDevice::Format>& formats, int frameRate)
{
    // A request for 120 is looked up as 60. If no format holds the rate, the choice stays at -1
    // and 0.
    const int target = std::min(frameRate, kMaxFps);
    Choice choice;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        if (fitsFullHd(formats[i].size) && holdsRate(formats[i], target)) {
            choice.formatIndex = int(i);
            choice.fps = target;
            break;
        }
    }
    return choice;
}

CameraFormatSelection::Choice CameraFormatSelection::applyPreset(
    const QList<CameraDevice::Format>& formats, Choice choice, int frameRate)
{
    const int target = std::min(frameRate, kMaxFps);
    for (Preset preset : {Preset::Size1280x720, Preset::Size1920x1080, Preset::Size640x480}) {
        const QSize size = presetSize(preset);
        int first = -1;
        int withRate = -1;
        for (qsizetype i = 0; i < formats.size(); ++i) {
            if (formats[i].size != size)
                continue;
            if (first < 0)
                first = int(i);
            if (withRate < 0 && holdsRate(formats[i], target))
                withRate = int(i);
        }
        if (first < 0)
            continue;
        choice.preset = preset;
        // A format already of this size was chosen for its rate, so it stays.
        if (choice.formatIndex >= 0 && formats[choice.formatIndex].size == size)
            return choice;
        // With 640 x 480 at index 0 and 1280 x 720 at index 1, both holding 30, a request for 30
        // moves from index 0 to 1 and keeps 30 fps. If index 1 held only 10, it would still be
        // taken, with fps 0.
        choice.formatIndex = withRate >= 0 ? withRate : first;
        choice.fps = withRate >= 0 ? target : 0;
        return choice;
    }
    if (std::any_of(formats.begin(), formats.end(),
                    [](const CameraDevice::Format& format) { return fitsFullHd(format.size); }))
        choice.preset = Preset::Medium;
    else if (!formats.isEmpty())
        choice.preset = Preset::High;
    return choice;
}

QSize CameraFormatSelection::presetSize(Preset preset)
{
    switch (preset) {
    case Preset::Size1280x720:
        return QSize(1280, 720);
    case Preset::Size1920x1080:
        return QSize(1920, 1080);
    case Preset::Size640x480:
        return QSize(640, 480);
    default:
        return QSize();
    }
}
