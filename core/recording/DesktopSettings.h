#pragma once

#include <QByteArray>

#include <memory>

// The platform's switches behind the desktop clean-up during a recording: the taskbar's
// automatic hiding and the desktop icons. Reads hand back the setting's text as the platform
// reports it; every operation returns false when it failed.
class DesktopSettings
{
public:
    // The platform's implementation for the running desktop.
    static std::unique_ptr<DesktopSettings> create();

    virtual ~DesktopSettings();

    // False where the desktop has no taskbar that hides itself (then nothing else of it runs).
    virtual bool hasTaskbar() const = 0;
    virtual bool readTaskbarAutoHide(QByteArray* text) = 0;
    virtual bool setTaskbarAutoHide(bool on) = 0;

    // False where the desktop has no desktop-icon switch that we know.
    virtual bool hasDesktopIcons() const = 0;
    virtual bool readDesktopIconsShown(QByteArray* text) = 0;
    virtual bool setDesktopIconsShown(bool shown) = 0;
    // Makes a changed desktop-icon setting take effect.
    virtual bool refreshDesktop() = 0;
};
