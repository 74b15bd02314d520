#pragma once

#include "DesktopSettings.h"

#include <QObject>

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
    std::unique_ptr<DesktopSettings> m_settings;
    bool m_taskbarHidden = false;
    bool m_desktopIconsHidden = false;
    bool m_dockStateSaved = false;
    bool m_originalDockAutoHide = false;
    bool m_dockChangedByUs = false;
    bool m_desktopStateSaved = false;
    bool m_originalCreateDesktop = true;
    bool m_desktopChangedByUs = false;
};
