#pragma once

#include "recording/DesktopSettings.h"

#include <QObject>

#include <functional>
#include <memory>

// Keeps the taskbar and the desktop icons out of a recording when asked, and afterwards puts
// back exactly what it changed: a taskbar that already hid itself, or icons already switched
// off, are noted and left alone.
class SystemController : public QObject
{
    Q_OBJECT

public:
    explicit SystemController(QObject* parent = nullptr);
    // For another desktop layer than the platform's own.
    SystemController(std::unique_ptr<DesktopSettings> settings, QObject* parent);
    // Restores, so the desktop is put back when the recorder exits mid-recording.
    ~SystemController() override;

    // The taskbar is one for all screens; the index is not used.
    void hideTaskbar(int screenIndex);
    void showTaskbar();
    void hideDesktopIcons();
    void showDesktopIcons();
    void bringWindowToFront(qlonglong windowHwnd);

private:
    // The taskbar or the desktop icons, as far as this object changed them.
    struct Switch {
        bool hidden = false;        // counts as hidden for the current recording
        bool stateSaved = false;    // the setting from before the first hide is kept
        bool original = false;      // that setting
        bool changedByUs = false;   // this object changed it and must put it back
    };
    // Puts back what was changed; putBack writes the kept value and returns false (after its
    // own warning) when that failed, which keeps every flag for the next try.
    static void restore(Switch& part, const std::function<bool(bool original)>& putBack, const char* restored,
                        const char* notOurs);

    std::unique_ptr<DesktopSettings> m_settings;
    Switch m_taskbar;
    Switch m_desktopIcons{false, false, true, false};
};
