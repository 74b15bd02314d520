#pragma once

#include "capture/StreamScreenCapture.h"

// The screen capture on a Wayland desktop, through its ScreenCast portal: a display is a
// monitor stream (the user may pick another in the desktop's chooser, which the frames then
// follow), a window one the user picks there. The program's own windows cannot be left out.
class PortalScreenCapture : public StreamScreenCapture
{
    Q_OBJECT

public:
    explicit PortalScreenCapture(QObject* parent = nullptr);

    bool startChosenWindow(QString layerId) override;

    static ScreenCapture::AccessState accessState();
    static ScreenCapture::WindowPicking windowPicking();
    static QString windowPickingNote();
    static void forgetDisplayChoice(const QString& screenName);
    static void forgetWindowChoice();
};
