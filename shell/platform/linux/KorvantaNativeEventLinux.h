#pragma once

#include "capture/ScreenCapture.h"
#include "platform/KorvantaNativeEvent.h"

#include <functional>

class MicrophoneAccessState;

// The bridge on a Linux desktop. X11 has no consent store and no privacy settings: screen and
// accessibility are granted there, the microphone is refused only by the sound server, the
// camera only by its device node. On a Wayland desktop the screen is granted once a portal
// session started, and accessibility means reading clicks from the kernel's input devices,
// which a recording may go without. Requests log what they cannot do and what the user can do.
// The sound server is asked off the GUI thread: the microphone status is its last answer
// (granted before the first), and an answer that changes it is announced with
// permissionStatusChanged(), queued.
class KorvantaNativeEventLinux : public KorvantaNativeEvent
{
    Q_OBJECT
public:
    explicit KorvantaNativeEventLinux(QObject* parent = nullptr);

    bool needAuthPermission() override;
    int getMicrophonePermissionStatus() override;
    int getCameraPermissionStatus() override;
    int getScreenPermissionStatus() override;
    int getAccessibilityPermissionStatus() override;
    void authMicrophone() override;
    void authCamera() override;
    void authScreen() override;
    void authAccessibility() override;
    bool clicksFromInputDevices() override;
    void prewarmScreenCapture() override;
    QRect getDockGeometry() override;
    void setCollectionBehavior(QWindow* window, bool isStationary = false) override;
    void restartApp() override;
    bool openFolderAndSelectFile(const QString& filePath) override;

    // Emits dockReopenRequested. Nothing on X11 calls it: a second start is the desktop's way
    // back to a running program.
    void notifyDockReopen(bool hasVisibleWindows);

    // The folder whose "video*" nodes are the cameras ("/dev"); tests point it elsewhere.
    void setDeviceFolder(const QString& folder);
    // What the screen capture says of access (ScreenCapture::accessState); tests say it instead.
    void setScreenAccessSource(std::function<ScreenCapture::AccessState()> source);

signals:
    void dockReopenRequested(bool hasVisibleWindows);

private:
    QString m_deviceFolder;
    std::function<ScreenCapture::AccessState()> m_screenAccess;
    MicrophoneAccessState* m_microphone;
};
