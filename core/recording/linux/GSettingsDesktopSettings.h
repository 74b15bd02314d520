#pragma once

#include "recording/linux/CommandRunner.h"
#include "recording/DesktopSettings.h"

#include <QString>

// Desktop clean-up on Linux. There is no Dock; the desktop icons are switched through a
// boolean GSettings key where the desktop has one (MATE's file manager follows
// org.mate.background show-desktop-icons at once, so nothing needs restarting).
class GSettingsDesktopSettings : public DesktopSettings
{
public:
    // An empty schema means the desktop has no desktop-icon switch that we know.
    GSettingsDesktopSettings(const QString& program, const QString& schema, const QString& key);

    // The switch of the desktop named in XDG_CURRENT_DESKTOP, through /usr/bin/gsettings.
    static std::unique_ptr<GSettingsDesktopSettings> forCurrentDesktop();

    bool hasTaskbar() const override;
    bool readTaskbarAutoHide(QByteArray* text) override;
    bool setTaskbarAutoHide(bool on) override;

    bool hasDesktopIcons() const override;
    bool readDesktopIconsShown(QByteArray* text) override;
    bool setDesktopIconsShown(bool shown) override;
    bool refreshDesktop() override;

private:
    QString m_program;
    QString m_schema;
    QString m_key;
    CommandRunner m_runner;
};
