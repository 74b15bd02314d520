/*
 * Runs screen capture on a Wayland desktop by giving the shared stream capture base a portal
 * stream factory, longer waits and its own messages. What the desktop can share is read from the
 * ScreenCast portal's properties, which may not have arrived yet, so callers must allow for a "not
 * known yet" answer. Choices made in the desktop's chooser live in the restore token store, where
 * they can be forgotten separately for a display and for windows.
 */
#include "capture/linux/PortalScreenCapture.h"

#include "capture/linux/PortalAccess.h"
#include "capture/linux/PortalCaptureStreamFactory.h"
#include "capture/linux/RestoreTokenStore.h"
#include "capture/linux/ScreenCastProperties.h"

#include <QDebug>

namespace {
// The user may take a while in the desktop's chooser: the start waits longer than on X11, and
// the portal's part ends before the start's wait does.
StreamScreenCapture::Timeouts portalTimeouts()
{
    // startMs is also the time the constructor hands to the stream factory, so a change here moves
    // both.
    StreamScreenCapture::Timeouts timeouts;
    timeouts.startMs = 60000;
    timeouts.startGraceMs = 20000;
    timeouts.windowStartMs = 60000;
    timeouts.windowStartGraceMs = 20000;
    return timeouts;
}

StreamScreenCapture::Texts portalTexts()
{
    StreamScreenCapture::Texts texts;
    texts.logTag = QStringLiteral("[Screen][Wayland]");
    texts.streamStopped = QStringLiteral("Wayland stream stopped");
    texts.streamError = QStringLiteral("Wayland stream error: %1");
    texts.windowUnavailable = QStringLiteral("Wayland 桌面不按窗口句柄提供窗口(id=%1)，请在桌面的共享选择中选取窗口");
    texts.rebuilt = QStringLiteral("已重建屏幕流");
    texts.rebuildFailed = QStringLiteral("重建屏幕流失败:");
    return texts;
}
}

PortalScreenCapture::PortalScreenCapture(QObject* parent)
    : StreamScreenCapture(std::make_shared<PortalCaptureStreamFactory>(std::chrono::milliseconds(portalTimeouts().startMs)),
                          portalTimeouts(), portalTexts(), parent)
{
}

bool PortalScreenCapture::startChosenWindow(QString layerId)
{
    return startWindowChosenByPlatform(std::move(layerId));
}

ScreenCapture::AccessState PortalScreenCapture::accessState()
{
    // Read early, so that what the portal offers is known by the time it is asked for.
    ScreenCastProperties::current();
    return PortalAccess::state();
}

ScreenCapture::WindowPicking PortalScreenCapture::windowPicking()
{
    // One copy serves the whole decision, so the state and the source types belong to the same
    // reading.
    const ScreenCastProperties portal = ScreenCastProperties::current();
    switch (portal.state) {
    case ScreenCastProperties::State::Unknown:
        return WindowPicking::NotKnownYet;
    case ScreenCastProperties::State::Unreachable:
        return WindowPicking::Unavailable;
    case ScreenCastProperties::State::Known:
        break;
    }
    // sourceTypes is a bit mask in which the portal counts a monitor as 1 and a window as 2: an
    // offer of 3 gives DesktopChooser, an offer of 1 gives Unavailable.
    return portal.sourceTypes & ScreenCastProperties::kWindow ? WindowPicking::DesktopChooser : WindowPicking::Unavailable;
}

// Takes the same branches as windowPicking() and must be kept in step with it: the note is empty
// exactly when that returns DesktopChooser.
QString PortalScreenCapture::windowPickingNote()
{
    const ScreenCastProperties portal = ScreenCastProperties::current();
    switch (portal.state) {
    case ScreenCastProperties::State::Unknown:
        return tr("The desktop has not said yet whether it can share a single window.");
    case ScreenCastProperties::State::Unreachable:
        return tr("The desktop's screen-sharing service does not answer, so no window can be recorded.");
    case ScreenCastProperties::State::Known:
        break;
    }
    if (portal.sourceTypes & ScreenCastProperties::kWindow)
        return QString();
    return tr("This desktop shares whole screens only: it offers no single windows to record.");
}

void PortalScreenCapture::forgetDisplayChoice(const QString& screenName)
{
    RestoreTokenStore::forget(RestoreTokenStore::displayKey(screenName));
    qInfo() << "[Screen][Wayland] 已忘记显示器的共享选择:" << screenName;
}

void PortalScreenCapture::forgetWindowChoice()
{
    // One key serves all window shares, so there is a single window choice to forget.
    RestoreTokenStore::forget(RestoreTokenStore::windowKey());
    qInfo() << "[Screen][Wayland] 已忘记窗口的共享选择";
}
