// The one place that chooses the platform back-ends behind the capture interfaces.
#include "capture/AudioCapture.h"
#include "capture/CameraDeviceBackend.h"
#include "capture/ScreenCapture.h"
#include "capture/SessionType.h"
#include "capture/WindowList.h"
#include "capture/linux/NativeWindowResolver.h"
#include "capture/linux/PortalScreenCapture.h"
#include "capture/linux/PulseAudioCapture.h"
#include "capture/linux/V4l2CameraBackend.h"
#include "capture/linux/WindowUtilsX11.h"
#include "capture/linux/X11ScreenCapture.h"
#include "capture/linux/X11ScreenGrab.h"

#include <QDebug>

// The caller that passes no parent has to delete the capture itself.
ScreenCapture* ScreenCapture::create(QObject* parent)
{
    // Every session other than Wayland gets the X11 capture. The static questions below repeat
    // this test, so their answers fit the class that is made here.
    if (currentSessionType() == SessionType::Wayland)
        return new PortalScreenCapture(parent);
    return new X11ScreenCapture(parent);
}

QImage ScreenCapture::grabScreenOnce(const QString& screenName)
{
    // Goes through X11 in every session, unlike create(), which picks by session type.
    return X11ScreenGrab::grab(screenName);
}

ScreenCapture::AccessState ScreenCapture::accessState()
{
    if (currentSessionType() == SessionType::Wayland)
        return PortalScreenCapture::accessState();
    // X11 has no consent store: any client may read the screen.
    return AccessState::Granted;
}

ScreenCapture::WindowPicking ScreenCapture::windowPicking()
{
    if (currentSessionType() == SessionType::Wayland)
        return PortalScreenCapture::windowPicking();
    // Listed means the program shows the windows itself, through WindowList, and starts a capture
    // by window id; ScreenCapture::startChosenWindow() refuses with that reason.
    return WindowPicking::Listed;
}

QString ScreenCapture::windowPickingNote()
{
    if (currentSessionType() == SessionType::Wayland)
        return PortalScreenCapture::windowPickingNote();
    return QString();
}

// Compares with X11 rather than Wayland, so the promise is made only for a session known to be
// X11.
bool ScreenCapture::leavesOwnWindowsOut()
{
    // A portal's stream is the compositor's picture, the program's windows in it.
    return currentSessionType() == SessionType::X11;
}

void ScreenCapture::forgetDisplayChoice(const QString& screenName)
{
    // Does nothing outside Wayland, so callers need not check the session first.
    if (currentSessionType() == SessionType::Wayland)
        PortalScreenCapture::forgetDisplayChoice(screenName);
}

void ScreenCapture::forgetWindowChoice()
{
    if (currentSessionType() == SessionType::Wayland)
        PortalScreenCapture::forgetWindowChoice();
}

AudioCapture* AudioCapture::create(CaptureType type, QObject* parent)
{
    // Sound does not depend on the session type: PulseAudio serves X11 and Wayland alike.
    return new PulseAudioCapture(type, parent);
}

QList<AudioDeviceInfo*> AudioCapture::availableDevices(CaptureType type)
{
    return PulseAudioCapture::getAvailableDevices(type);
}

QList<AudioAppInfo*> AudioCapture::availableAudioApps()
{
    return PulseAudioCapture::getAvailableAudioApps();
}

std::shared_ptr<CameraDeviceBackend> CameraDeviceBackend::createDefault()
{
    // Each call makes a new back-end, which lives as long as someone holds the pointer.
    return std::make_shared<V4l2CameraBackend>();
}

QList<WindowInfo*> WindowList::availableWindows(WindowEnumerationDiagnostics* diagnostics)
{
    return WindowUtilsX11::getAvailableWindows(diagnostics);
}

WindowInfo* WindowList::windowAtCursor()
{
    return WindowUtilsX11::getWindowInfoAtCursor();
}

QList<QRect> WindowList::windowRectsAt(const QPoint& point)
{
    return WindowUtilsX11::getWindowRectsAt(point, kMinPickSide);
}

// Qt's id has 64 bits, while CaptureExclusionRegistry and WindowStreamRequest take 32-bit ids, so
// ids pass through here before they go there.
quint32 WindowList::nativeWindowId(quint64 qtWindowId)
{
    return resolveNativeWindowId(qtWindowId);
}
