// The bridge in a Wayland session (this test runs with WAYLAND_DISPLAY set): the screen as the
// capture says, and accessibility as reading clicks from the input devices (FIFOs named by
// KORVANTA_TEST_INPUT_DEVICES stand in for them), which no recording waits for.
#include "AsUnprivilegedUser.h"
#include "CapturedMessages.h"
#include "InputEventFifo.h"
#include "capture/SessionType.h"
#include "platform/linux/KorvantaNativeEventLinux.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

TEST(KorvantaNativeEventWayland, AccessibilityIsWhetherTheInputDevicesMayBeRead)
{
    ASSERT_EQ(currentSessionType(), SessionType::Wayland);
    QTemporaryDir devices;
    qputenv("KORVANTA_TEST_INPUT_DEVICES", QFile::encodeName(devices.path()));
    KorvantaNativeEventLinux bridge;
    bridge.setScreenAccessSource([] { return ScreenCapture::AccessState::Granted; });
    EXPECT_TRUE(bridge.clicksFromInputDevices());

    struct Case
    {
        const char* name;
        bool node;
        bool outsideTheGroup;
        int status;
    };
    const Case cases[] = {
        {"no device", false, false, 2},
        {"a device the user may read", true, false, 0},
        {"a device outside the user's groups", true, true, 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<InputEventFifo> node;
        if (c.node)
            node = std::make_unique<InputEventFifo>(devices.path(), 0);
        if (c.outsideTheGroup)
            ASSERT_EQ(::chmod(QFile::encodeName(node->path()).constData(), 0), 0);
        {
            std::optional<AsUnprivilegedUser> user;
            if (c.outsideTheGroup)
                user.emplace();
            EXPECT_EQ(bridge.getAccessibilityPermissionStatus(), c.status) << c.name;
            // Clicks only add zoom steps: the guide does not open for them.
            EXPECT_FALSE(bridge.needAuthPermission()) << c.name;
        }
        if (node)
            node->remove();
    }

    // Nothing to ask for: the guide's button says how, and the status is read again.
    CapturedMessages log;
    QSignalSpy changed(&bridge, &KorvantaNativeEvent::permissionStatusChanged);
    bridge.authAccessibility();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(log.count(QtInfoMsg, "input 组"), 1);
    InputEventFifo readable(devices.path(), 1);
    bridge.authAccessibility();
    EXPECT_EQ(changed.size(), 1) << "granted: nothing to announce";
}

// The desktop asks which screen to share at the first start itself: "not determined" until then
// is no reason to hold the start up, a refusal in its chooser is, until the user asks again.
TEST(KorvantaNativeEventWayland, TheScreenIsNeverSilentlyGrantedNorHoldsUpTheFirstStart)
{
    KorvantaNativeEventLinux bridge;
    ScreenCapture::AccessState access = ScreenCapture::AccessState::NotDetermined;
    bridge.setScreenAccessSource([&] { return access; });
    EXPECT_TRUE(bridge.screenAskedAtStart());
    EXPECT_EQ(bridge.getScreenPermissionStatus(), 2);
    EXPECT_FALSE(bridge.needAuthPermission());
    CapturedMessages log;
    QSignalSpy changed(&bridge, &KorvantaNativeEvent::permissionStatusChanged);
    bridge.authScreen();
    EXPECT_EQ(log.count(QtInfoMsg, "[Perm][Linux] Wayland 桌面在录制开始时由门户询问"), 1);
    EXPECT_EQ(changed.size(), 0) << "nothing refused, nothing to announce";

    access = ScreenCapture::AccessState::Denied;
    EXPECT_EQ(bridge.getScreenPermissionStatus(), 1);
    EXPECT_TRUE(bridge.needAuthPermission());
    bridge.authScreen();
    EXPECT_EQ(changed.size(), 1) << "the refusal forgotten: the guide reads the status again";

    access = ScreenCapture::AccessState::Granted;
    EXPECT_EQ(bridge.getScreenPermissionStatus(), 0);
    EXPECT_FALSE(bridge.needAuthPermission());
}
