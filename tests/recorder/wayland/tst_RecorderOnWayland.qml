import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEngine 1.0
import KorvantaUtilsUI
import korvanta_core

// The recorder's root document on the Wayland desktop, with the screen capture of that desktop
// (its ScreenCast portal offers monitors only): each case checks the window against grim's
// picture of the output it lies on and saves that picture for a person to look at. Run by
// tst_RecorderOnWayland in the desktop's session, the chooser answering HEADLESS-1.
TestCase {
    id: testCase
    name: "RecorderOnWayland"
    when: windowShown

    property var root: null
    // Share of a window's pixels that its output may show otherwise (text edges, shadows).
    readonly property real tolerance: 0.05

    function initTestCase() {
        verify(waylandOutputs.available(), "run in the Wayland desktop's session")
        // The test's own window would stand in the middle of the pictures.
        testCase.Window.window.hide()
        testHost.stopUpdateServer()
        gOkuSettings.outputDir = testHost.tempPath("videos")
        gOkuSettings.recordingCountdown = 0
        // Before the portal was asked: "not determined", which holds no start up there.
        gNativeEvent.screenStatus = 2
        gNativeEvent.screenAsked = true
        // The windows placed as the program places them on this desktop.
        gNativeEvent.platformWindowHints = true
        const component = Qt.createComponent("qrc:/qml/RecordMain.qml")
        compare(component.status, Component.Ready, component.errorString())
        root = component.createObject(null)
        verify(root)
        tryCompare(root, "visible", true)
    }

    function cleanupTestCase() {
        if (KorvantaEngine.recordStatus !== KorvantaEngine.RecordStatus_Idle)
            root.recordingBar.deleteRecord()
        tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Idle, 15000)
        root.destroy()
    }

    function button(name) {
        return findChild(root.contentItem, name)
    }

    // The output that holds the window whole, else "".
    function outputOf(window) {
        for (const name of ["HEADLESS-1", "HEADLESS-2"]) {
            const g = waylandOutputs.geometry(name)
            if (window.x >= g.x && window.y >= g.y && window.x + window.width <= g.x + g.width
                    && window.y + window.height <= g.y + g.height)
                return name
        }
        return ""
    }

    function screenIndexOf(output) {
        const g = waylandOutputs.geometry(output)
        for (let i = 0; i < Qt.application.screens.length; ++i) {
            const s = Qt.application.screens[i]
            if (s.virtualX === g.x && s.virtualY === g.y)
                return i
        }
        return -1
    }

    // The window as its output shows it, and that picture saved.
    function shownOnItsOutput(window, file) {
        waitForRendering(window.contentItem)
        const output = outputOf(window)
        verify(output !== "", "the window lies on one output: " + window.x + "," + window.y)
        verify(waylandOutputs.save(output, screenshotDir + "/" + file))
        // The compositor shows a window's new picture a frame or so later.
        let difference = -1
        for (let attempt = 0; attempt < 20; ++attempt) {
            difference = waylandOutputs.windowDifference(output, window)
            if (difference >= 0 && difference <= tolerance)
                break
            wait(250)
        }
        verify(difference >= 0 && difference <= tolerance, "the output shows the window: " + difference)
        return output
    }

    function test_1_theMainWindow() {
        // The portal said what it shares: monitors, no single window.
        tryCompare(KorvantaEngine.screenSharing, "windowPicking", ScreenSharing.WindowPicking_Unavailable, 15000)
        verify(KorvantaEngine.screenSharing.windowPickingNote !== "")
        compare(KorvantaEngine.screenSharing.ownWindowsRecorded, true)
        compare(KorvantaEngine.screenSharing.choosesOnDesktop, true)
        shownOnItsOutput(root, "wayland-main-window.png")
    }

    function test_2_theWindowButtonSaysWhy() {
        const windowButton = button("windowButton")
        compare(windowButton.offered, false)
        compare(windowButton.toolTipText, KorvantaEngine.screenSharing.windowPickingNote)
        mouseClick(windowButton)
        tryCompare(root.errorMessageBox, "visible", true)
        compare(root.errorMessageBox.subMessageText, KorvantaEngine.screenSharing.windowPickingNote)
        compare(root.selectRecordWindow, null)
        shownOnItsOutput(root.errorMessageBox, "wayland-window-note.png")
        root.errorMessageBox.close()
        tryCompare(root.errorMessageBox, "visible", false)
    }

    function test_3_aDisplaysBarWaitsOnTheOtherOutput() {
        const recorded = screenIndexOf("HEADLESS-1")
        verify(recorded >= 0)
        mouseClick(button("displayButton"))
        const manager = root.pickingHolderManager
        tryCompare(manager.screenWindowList, "length", Qt.application.screens.length)
        const holder = manager.screenWindowList[recorded]
        holder.pickingScreenFinished(holder)
        // Nothing to tell: the other output has room.
        compare(root.barNoticeBox.visible, false)
        tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Recording, 20000)
        const bar = root.recordingBar
        tryCompare(bar, "visible", true)
        tryCompare(bar, "x", waylandOutputs.geometry("HEADLESS-2").x + 1920 - bar.width, 5000)
        // A whole display leaves the border nowhere to go.
        compare(bar.borderWindow.visible, false)
        compare(shownOnItsOutput(bar, "wayland-bar-on-other-output.png"), "HEADLESS-2")
        verify(waylandOutputs.save("HEADLESS-1", screenshotDir + "/wayland-recorded-output.png"))
        bar.deleteRecord()
        tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Idle, 15000)
    }
}
