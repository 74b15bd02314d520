#pragma once

#include "capture/CameraDevice.h"

#include <QSize>

// Which picture format and rate a camera is opened with. First the format: the first one of at
// most 1920 x 1080 whose rate ranges hold the requested rate (capped at 60). Then the capture
// size, the first the camera offers of 1280 x 720, 1920 x 1080 and 640 x 480 (the camera then
// runs a format of that size); failing those, any format of at most 1920 x 1080 keeps the
// choice ("medium"), and any format at all keeps it too ("high", possibly larger than 1080p).
class CameraFormatSelection
{
public:
    enum class Preset { None, Size1280x720, Size1920x1080, Size640x480, Medium, High };

    struct Choice
    {
        int formatIndex = -1; // -1: the device keeps its own format
        int fps = 0;          // 0: the device keeps its own rate
        Preset preset = Preset::None;
    };

    static constexpr int kMaxFps = 60;

    static Choice chooseFormat(const QList<CameraDevice::Format>& formats, int frameRate);
    static Choice applyPreset(const QList<CameraDevice::Format>& formats, Choice choice, int frameRate);
    // The capture size a preset stands for; invalid for the presets without one.
    static QSize presetSize(Preset preset);
};
