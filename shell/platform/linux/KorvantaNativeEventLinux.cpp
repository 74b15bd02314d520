/*
 * Answers permission queries from the sound server's last answer, the camera nodes, a
 * screen-access callback and the mouse tracker, each reduced to the same status codes.
 * needAuthPermission() combines them, and the session type decides which missing grants hold up a
 * recording. The auth methods grant nothing themselves: they log advice, and some signal that the
 * status should be read again. The remaining methods deal with the desktop: panel room, window
 * states, restart and revealing a file.
 */
#include "platform/linux/KorvantaNativeEventLinux.h"

#include "CKorvantaApplication.h"
#include "capture/SessionType.h"
#include "platform/linux/MicrophoneAccessState.h"
#include "platform/linux/NetWmState.h"
#include "platform/linux/X11WorkArea.h"
#include "project/CursorTypeDetection.h"
#include "services/DesktopReveal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {
// These are the interface's status codes and reach QML as plain ints, so they cannot be renumbered
// here alone.
const int kGranted = 0;
const int kDenied = 1;
const int kNotDetermined = 2;

bool isWaylandSession()
{
    return currentSessionType() == SessionType::Wayland;
}
} // namespace

KorvantaNativeEventLinux::KorvantaNativeEventLinux(QObject* parent)
    : KorvantaNativeEvent(parent)
    , m_deviceFolder(QStringLiteral("/dev"))
    , m_screenAccess(&ScreenCapture::accessState)
    , m_microphone(new MicrophoneAccessState(this))
{
    // Signal to signal: a changed microphone answer reaches QML through the bridge's own signal.
    connect(m_microphone, &MicrophoneAccessState::changed, this, &KorvantaNativeEvent::permissionStatusChanged);
}

void KorvantaNativeEventLinux::setDeviceFolder(const QString& folder)
{
    m_deviceFolder = folder;
}

void KorvantaNativeEventLinux::setScreenAccessSource(std::function<ScreenCapture::AccessState()> source)
{
    m_screenAccess = std::move(source);
}

bool KorvantaNativeEventLinux::needAuthPermission()
{
    // Clicks read from the input devices only add zoom steps: their absence keeps no
    // recording from starting.
    // Where the desktop asks at the start itself, the start is how the screen is granted.
    const int screen = getScreenPermissionStatus();
    // Example: screen status 2 passes on Wayland, where screenAskedAtStart() is true, but status 1
    // still makes this true. On X11 either one does.
    return getMicrophonePermissionStatus() != kGranted || getCameraPermissionStatus() != kGranted
        || (screen != kGranted && !(screen == kNotDetermined && screenAskedAtStart()))
        || (!clicksFromInputDevices() && getAccessibilityPermissionStatus() != kGranted);
}

int KorvantaNativeEventLinux::getMicrophonePermissionStatus()
{
    // Reading has a side effect: once the last probe has finished, this read starts another. A
    // change on the server may therefore show only in a later read or through
    // permissionStatusChanged().
    return m_microphone->refused() ? kDenied : kGranted;
}

int KorvantaNativeEventLinux::getCameraPermissionStatus()
{
    // Device nodes are not regular files, so QDir::System is needed to list them; QDir::Files
    // admits plain files in a folder given to setDeviceFolder().
    const QStringList nodes = QDir(m_deviceFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    bool refused = false;
    for (const QString& node : nodes) {
        const int fd = ::open(QFile::encodeName(m_deviceFolder + QLatin1Char('/') + node).constData(),
                              O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            // One node that opens is enough: with video0 refused and video1 opened, the camera is
            // granted.
            return kGranted;
        }
        // Only a lack of access counts as refusal. A node that is busy or has just vanished fails
        // with another errno and leaves the flag alone.
        refused = refused || errno == EACCES || errno == EPERM;
    }
    // Without any camera node the loop never runs and the status is granted, so a machine without
    // a camera is not held up.
    return refused ? kDenied : kGranted;
}

int KorvantaNativeEventLinux::getScreenPermissionStatus()
{
    // An empty callback counts as not determined instead of being called, which would throw.
    switch (m_screenAccess ? m_screenAccess() : ScreenCapture::AccessState::NotDetermined) {
    case ScreenCapture::AccessState::Granted:
        return kGranted;
    case ScreenCapture::AccessState::Denied:
        return kDenied;
    case ScreenCapture::AccessState::NotDetermined:
        break;
    }
    return kNotDetermined;
}

int KorvantaNativeEventLinux::getAccessibilityPermissionStatus()
{
    // Missing access is reported as not determined, never as denied.
    return MouseTrack::hasAccessibilityPermission() ? kGranted : kNotDetermined;
}

void KorvantaNativeEventLinux::authMicrophone()
{
    const int status = getMicrophonePermissionStatus();
    if (status == kGranted)
        return;
    qInfo() << "[Perm][Linux] no privacy settings to open for the microphone; the sound server"
               " refused the recording: allow this user access to it (PulseAudio or PipeWire)";
}

void KorvantaNativeEventLinux::authCamera()
{
    const int status = getCameraPermissionStatus();
    if (status == kGranted)
        return;
    qInfo() << "[Perm][Linux] no privacy settings to open for the camera; its device node refused"
               " to open: add the user to the group that owns it (usually \"video\") and log in again";
}

void KorvantaNativeEventLinux::authScreen()
{
    if (isWaylandSession()) {
        // A refusal in the desktop's chooser holds until the user asks again: then the next
        // start shows the chooser.
        if (getScreenPermissionStatus() == kDenied) {
            // Forgotten before the signal goes out, so a listener that reads the status at once no
            // longer meets the old refusal.
            ScreenCapture::forgetRefusal();
            emit permissionStatusChanged();
        }
        qInfo() << "[Perm][Linux] Wayland 桌面在录制开始时由门户询问要共享的屏幕，之前没有可申请的授权";
    } else if (getScreenPermissionStatus() == kGranted) {
        qInfo() << "[Perm][Linux] X11 asks no consent for screen recording; nothing to request";
    } else {
        qInfo() << "[Perm][Linux] no screen-recording consent to request here; log in to an X11"
                   " session to record the whole screen";
    }
}

void KorvantaNativeEventLinux::authAccessibility()
{
    if (MouseTrack::hasAccessibilityPermission())
        return;
    if (isWaylandSession())
        qInfo() << "[Perm][Linux] 点击取自内核输入设备，没有可申请的授权：把用户加入 input 组"
                   "（sudo usermod -aG input $USER）并重新登录";
    else
        qInfo() << "[Perm][Linux] no accessibility consent to request here";
    // Sent although nothing was granted here, so that listeners read the status again; with access
    // already present the method has returned without a signal.
    emit permissionStatusChanged();
}

bool KorvantaNativeEventLinux::clicksFromInputDevices()
{
    return isWaylandSession();
}

bool KorvantaNativeEventLinux::screenAskedAtStart()
{
    return isWaylandSession();
}

void KorvantaNativeEventLinux::prewarmScreenCapture()
{
    // The answer is fixed now: the queued call reports this value even if access changes before it
    // runs.
    const bool granted = getScreenPermissionStatus() == kGranted;
    qInfo() << "[Perm][Linux] prewarmScreenCapture 开始 preflightGranted=" << granted;
    // Answered later, as a completion handler would.
    QMetaObject::invokeMethod(this, [this, granted] {
        qInfo() << "[Perm][Linux] prewarmScreenCapture 完成 granted=" << granted;
        emit screenPermissionPrewarmed(granted);
    }, Qt::QueuedConnection);
}

QRect KorvantaNativeEventLinux::getDockGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, 0, 0);
    const QRect full = screen->geometry();
    const QRect available = X11WorkArea::availableGeometry(*screen);
    // The strip below the available area. With a 1920x1080 screen at 0,0 and a 40 pixel panel at
    // the bottom, available is 1920x1040 and the result is 0,1040 with size 1920x40.
    return QRect(available.x(), available.y() + available.height(), available.width(),
                 full.height() - available.height());
}

void KorvantaNativeEventLinux::setCollectionBehavior(QWindow* window, bool isStationary)
{
    // The states need a native window, so a call made before the window has its handle has no
    // effect and is not remembered.
    if (!window || !window->handle())
        return;
    static std::once_flag logged;
    std::call_once(logged, [] {
        qInfo() << "[Perm][Linux] windows that refuse focus cannot take typed text on X11;"
                   " floating windows stay focusable";
    });
    // A Wayland compositor places the X11 windows it manages as it likes (sway centres or tiles
    // them): these go around it, so that each lies where the program puts it, on every monitor.
    if (isWaylandSession() && !(window->flags() & Qt::BypassWindowManagerHint))
        window->setFlag(Qt::BypassWindowManagerHint, true);
    QList<QByteArray> states{"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE"};
    if (isStationary)
        states << "_NET_WM_STATE_SKIP_TASKBAR" << "_NET_WM_STATE_SKIP_PAGER";
    // States are only added: a later call with isStationary false does not take the two skip
    // states back.
    NetWmState::add(window, states);
    if (auto* quick = qobject_cast<QQuickWindow*>(window))
        quick->setColor(Qt::transparent);
}

void KorvantaNativeEventLinux::restartApp()
{
    // The new process must not meet this one's lock and server: release them first.
    if (auto* app = qobject_cast<CKorvantaApplication*>(QCoreApplication::instance()))
        app->appDisConnect();
    // Detached, so the new process outlives this one; it gets none of this one's arguments.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

bool KorvantaNativeEventLinux::openFolderAndSelectFile(const QString& filePath)
{
    if (filePath.isEmpty())
        return false;
    if (QFileInfo::exists(filePath))
        return DesktopReveal::revealFile(filePath);
    // The file is gone, so its folder is opened instead: "/videos/clip.mp4" opens "/videos".
    return DesktopReveal::openFolder(QFileInfo(filePath).path());
}

void KorvantaNativeEventLinux::notifyDockReopen(bool hasVisibleWindows)
{
    emit dockReopenRequested(hasVisibleWindows);
}
