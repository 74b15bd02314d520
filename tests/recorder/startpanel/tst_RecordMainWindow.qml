import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEngine 1.0
import KorvantaUtilsUI

// The start panel: size and place, closing to the tray, showing again, the permission check
// before every mode and the settings menu.
TestCase {
    id: testCase
    name: "RecordMainWindow"
    when: windowShown

    property var mainWindow: null

    SignalSpy {
        id: typeSpy
        signalName: "selectRecordType"
    }
    SignalSpy {
        id: permissionSpy
        signalName: "permissionRequired"
    }

    function init() {
        gNativeEvent.requests = []
        gNativeEvent.microphoneStatus = 0
        gNativeEvent.cameraStatus = 0
        gNativeEvent.screenStatus = 0
        gNativeEvent.accessibilityStatus = 0
        gNativeEvent.inputDeviceClicks = false
        const component = Qt.createComponent("qrc:/qml/RecordMainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        mainWindow = component.createObject(null)
        verify(mainWindow)
        typeSpy.target = mainWindow
        permissionSpy.target = mainWindow
        typeSpy.clear()
        permissionSpy.clear()
    }

    function cleanup() {
        mainWindow.settingsMenu.close()
        mainWindow.destroy()
        mainWindow = null
    }

    Component {
        id: systemMenuComponent
        MacSystemMenu {}
    }

    function showIt() {
        mainWindow.showMainWindow()
        tryCompare(mainWindow, "visible", true)
        waitForRendering(mainWindow.contentItem)
    }

    function test_sizeAndPlace() {
        // Shown at creation, centred on its screen.
        tryCompare(mainWindow, "visible", true)
        compare(mainWindow.width, 720)
        compare(mainWindow.height, 274)
        const s = mainWindow.screen
        compare(mainWindow.x, s.virtualX + (s.width - 720) / 2)
        compare(mainWindow.y, s.virtualY + (s.height - 274) / 2)
        waitForRendering(mainWindow.contentItem)
        grabImage(mainWindow.contentItem).save(screenshotDir + "/main-window.png")
    }

    function test_closingHidesAndShowingRestoresTheSize() {
        showIt()
        mainWindow.close()
        tryCompare(mainWindow, "visible", false)
        mainWindow.width = 500
        mainWindow.showMainWindow()
        tryCompare(mainWindow, "visible", true)
        compare(mainWindow.width, 720)
        mainWindow.showMinimizedEx()
        tryCompare(mainWindow, "visibility", Window.Minimized)
        mainWindow.showMainWindow()
        tryCompare(mainWindow, "visibility", Window.Windowed)
    }

    function test_notShownWhileItMayNot() {
        mainWindow.close()
        tryCompare(mainWindow, "visible", false)
        mainWindow.canShowMainWindow = false
        mainWindow.showMainWindow()
        wait(50)
        compare(mainWindow.visible, false)
    }

    function test_modeButtons_data() {
        return [
            { tag: "display", button: "displayButton", type: "Screen" },
            { tag: "custom", button: "customButton", type: "Custom" },
            { tag: "window", button: "windowButton", type: "Window" },
        ]
    }

    function test_modeButtons(data) {
        showIt()
        mouseClick(findChild(mainWindow.contentItem, data.button))
        compare(typeSpy.count, 1)
        compare(typeSpy.signalArguments[0][0], data.type)
        compare(permissionSpy.count, 0)
        compare(gNativeEvent.requests, ["prewarm"])
    }

    function test_anyMissingPermissionOpensTheGuideInstead_data() {
        return [
            { tag: "camera", field: "cameraStatus", status: 2 },
            { tag: "microphone denied", field: "microphoneStatus", status: 1 },
            { tag: "screen", field: "screenStatus", status: 2 },
            { tag: "accessibility", field: "accessibilityStatus", status: 1 },
        ]
    }

    function test_anyMissingPermissionOpensTheGuideInstead(data) {
        showIt()
        gNativeEvent[data.field] = data.status
        mouseClick(findChild(mainWindow.contentItem, "displayButton"))
        compare(typeSpy.count, 0)
        compare(permissionSpy.count, 1)
        compare(gNativeEvent.requests, [])
    }

    // Clicks read from the input devices only add zoom steps: without them a mode still starts.
    function test_missingClicksFromInputDevicesHoldUpNothing() {
        showIt()
        gNativeEvent.inputDeviceClicks = true
        gNativeEvent.accessibilityStatus = 2
        mouseClick(findChild(mainWindow.contentItem, "displayButton"))
        compare(typeSpy.count, 1)
        compare(permissionSpy.count, 0)
        gNativeEvent.screenStatus = 2
        mouseClick(findChild(mainWindow.contentItem, "displayButton"))
        compare(typeSpy.count, 1)
        compare(permissionSpy.count, 1, "the screen still must be granted")
    }

    function test_settingsMenuTogglesTheHideSettings() {
        showIt()
        gOkuSettings.hideTaskbar = false
        gOkuSettings.hideDesktopIcons = false
        mouseClick(findChild(mainWindow.contentItem, "settingsButton"))
        const menu = mainWindow.settingsMenu
        tryCompare(menu, "visible", true)
        waitForRendering(menu.contentItem)
        const taskbar = findChild(menu.contentItem, "hideTaskbarItem")
        verify(!taskbar.customChecked)
        mouseClick(taskbar)
        compare(gOkuSettings.hideTaskbar, true)
        verify(taskbar.customChecked)
        compare(gOkuSettings.hideDesktopIcons, false)
        // The mark follows the setting when something else changes it.
        gOkuSettings.hideTaskbar = false
        verify(!taskbar.customChecked)
        const icons = findChild(menu.contentItem, "hideDesktopIconsItem")
        mouseClick(icons)
        compare(gOkuSettings.hideDesktopIcons, true)
        gOkuSettings.hideDesktopIcons = false
    }

    function test_settingsMenuHoldsTheMenuBarEntries() {
        const systemMenu = systemMenuComponent.createObject(mainWindow, { parentWindow: mainWindow })
        mainWindow.systemMenu = systemMenu
        gOkuSettings.currentLanguageCode = "en"
        showIt()
        mouseClick(findChild(mainWindow.contentItem, "settingsButton"))
        const menu = mainWindow.settingsMenu
        tryCompare(menu, "visible", true)
        waitForRendering(menu.contentItem)
        const names = ["hideDesktopIconsItem", "hideTaskbarItem", "historyEntry", "updateEntry", "settingsEntry",
                       "aboutEntry", "languageEntry", "supportEntry"]
        const rows = names.map(name => findChild(menu.contentItem, name))
        compare(rows.slice(2).map(row => row.text),
                ["History project", "Software Update", "Settings", "About", "Language", "Technical Support"])
        for (let i = 1; i < rows.length; ++i)
            verify(rows[i].mapToItem(null, 0, 0).y > rows[i - 1].mapToItem(null, 0, 0).y, names[i])
        // "Language" opens the languages beside it, in this menu.
        mouseClick(rows[6])
        tryCompare(menu, "languagesOpen", true)
        const languages = findChild(menu.contentItem, "languageMenu")
        verify(languages.visible)
        verify(findChild(languages, "language_en").customChecked)
        verify(languages.x + languages.width <= menu.width)
        verify(languages.y + languages.height <= menu.height)
        compare(systemMenu.entriesMenu.visible, false)
        waitForRendering(menu.contentItem)
        grabImage(menu.contentItem).save(screenshotDir + "/settings-menu-languages.png")
        // An entry closes the menu and does what the menu bar's entry does.
        mouseClick(rows[5])
        tryCompare(menu, "visible", false)
        verify(systemMenu.aboutWindow && systemMenu.aboutWindow.visible)
        systemMenu.aboutWindow.close()
        systemMenu.destroy()
    }
}
