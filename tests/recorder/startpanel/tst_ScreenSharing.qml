import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEngine 1.0
import KorvantaUtilsUI
import korvanta_core

// The recorder's root document on a desktop that records through its own chooser (as a Wayland
// desktop does), told so by a scripted ScreenSharing: the Window button in its three states,
// the recording bar kept off what is recorded, the notice where nothing is left (once), the
// start that the desktop's own question does not hold up, and "choose again". The cases that
// need one screen run where there is one (tst_BarOnTheOnlyScreen) and skip elsewhere.
TestCase {
    id: testCase
    name: "ScreenSharing"
    when: windowShown

    property var root: null
    readonly property size barSize: Qt.size(439, 116)
    readonly property bool oneScreen: Qt.application.screens.length === 1

    function initTestCase() {
        testHost.stopUpdateServer()
        gOkuSettings.outputDir = testHost.tempPath("videos")
    }

    function init() {
        gOkuSettings.recordingCountdown = 0
        gOkuSettings.barInVideoNoticeShown = false
        gOkuSettings.hideBarInVideo = false
        gNativeEvent.screenStatus = 0
        gNativeEvent.screenAsked = false
        gNativeEvent.requests = []
        scriptedSharing.reset()
    }

    function cleanup() {
        if (root) {
            if (KorvantaEngine.recordStatus !== KorvantaEngine.RecordStatus_Idle)
                root.recordingBar.deleteRecord()
            tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Idle, 10000)
            root.pickingHolderManager.destructionHolder()
            root.errorMessageBox.close()
            root.barNoticeBox.close()
            if (root.authorizationWindow)
                root.authorizationWindow.close()
            root.destroy()
            root = null
        }
        scriptedSharing.reset()
        wait(50)
    }

    // The answers of a desktop that records our windows and has a chooser.
    function portalDesktop(picking, note) {
        scriptedSharing.set(picking, note || "", true, true)
    }

    function createRoot() {
        const component = Qt.createComponent("qrc:/qml/RecordMain.qml")
        compare(component.status, Component.Ready, component.errorString())
        root = component.createObject(null)
        verify(root)
        tryCompare(root, "visible", true)
        waitForRendering(root.contentItem)
        return root
    }

    function button(name) {
        return findChild(root.contentItem, name)
    }

    function recordScreen(index) {
        mouseClick(button("displayButton"))
        const manager = root.pickingHolderManager
        tryCompare(manager.screenWindowList, "length", Qt.application.screens.length)
        const holder = manager.screenWindowList[index]
        holder.pickingScreenFinished(holder)
    }

    function recordRegion(rect) {
        mouseClick(button("customButton"))
        const manager = root.pickingHolderManager
        tryCompare(manager.screenWindowList, "length", Qt.application.screens.length)
        manager.screenRecordRect = rect
        const holder = manager.screenWindowList[0]
        holder.pickingAreaFinished(holder)
    }

    function waitForRecording() {
        tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Recording, 15000)
    }

    function barRect() {
        const bar = root.recordingBar
        return Qt.rect(bar.x, bar.y, bar.width, bar.height)
    }

    function intersects(a, b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
    }

    function screenRect(index) {
        const s = Qt.application.screens[index]
        return Qt.rect(s.virtualX, s.virtualY, s.width, s.height)
    }

    function cornerOf(index) {
        const s = screenRect(index)
        return Qt.point(s.x + s.width - barSize.width, s.y + s.height - barSize.height - 40)
    }

    function test_theWindowButtonWhereTheDesktopsChooserPicks() {
        if (oneScreen)
            skip("the two-screen layout's case")
        portalDesktop(ScreenSharing.WindowPicking_DesktopChooser)
        createRoot()
        const windowButton = button("windowButton")
        compare(windowButton.offered, true)
        compare(windowButton.toolTipText, "")
        mouseClick(windowButton)
        // The chooser's layer in place of the gallery: this X11 capture refuses it and says so.
        tryCompare(root.errorMessageBox, "visible", true, 15000)
        verify(root.errorMessageBox.messageText.indexOf("此桌面由程序列出窗口") >= 0, root.errorMessageBox.messageText)
        compare(root.selectRecordWindow, null)
        compare(KorvantaEngine.recordStatus, KorvantaEngine.RecordStatus_Idle)
    }

    function test_theWindowButtonWhereNoWindowCanBeRecorded() {
        if (oneScreen)
            skip("the two-screen layout's case")
        const note = "This desktop shares whole screens only: it offers no single windows to record."
        portalDesktop(ScreenSharing.WindowPicking_Unavailable, note)
        createRoot()
        const windowButton = button("windowButton")
        compare(windowButton.offered, false)
        compare(findChild(windowButton, "hoverBackground").opacity, 0.4)
        mouseMove(windowButton, windowButton.width / 2, windowButton.height / 2)
        const tip = findChild(windowButton, "toolTip")
        tryCompare(tip, "visible", true)
        compare(tip.text, note)
        waitForRendering(root.contentItem)
        grabImage(root.contentItem).save(screenshotDir + "/start-panel-window-unavailable.png")
        // A click says why, and opens no gallery.
        mouseClick(windowButton)
        tryCompare(root.errorMessageBox, "visible", true)
        compare(root.errorMessageBox.messageText, "No window can be recorded")
        compare(root.errorMessageBox.subMessageText, note)
        compare(root.selectRecordWindow, null)
        waitForRendering(root.errorMessageBox.contentItem)
        grabImage(root.errorMessageBox.contentItem).save(screenshotDir + "/window-unavailable-message.png")
    }

    function test_theWindowButtonAsksAgainUntilTheDesktopHasSaid() {
        if (oneScreen)
            skip("the two-screen layout's case")
        const note = "The desktop has not said yet whether it can share a single window."
        portalDesktop(ScreenSharing.WindowPicking_NotKnownYet, note)
        createRoot()
        const windowButton = button("windowButton")
        compare(windowButton.offered, true)
        compare(windowButton.toolTipText, note)
        // The desktop answers later: the engine finds out by itself, without a click.
        scriptedSharing.answerLater(ScreenSharing.WindowPicking_DesktopChooser, "")
        tryCompare(KorvantaEngine.screenSharing, "windowPicking", ScreenSharing.WindowPicking_DesktopChooser, 3000)
        compare(windowButton.toolTipText, "")
        // Asked again at a click, too.
        scriptedSharing.set(ScreenSharing.WindowPicking_NotKnownYet, note, true, true)
        scriptedSharing.answerLater(ScreenSharing.WindowPicking_Listed, "")
        mouseClick(windowButton)
        tryVerify(() => root.selectRecordWindow && root.selectRecordWindow.visible, 5000)
        root.selectRecordWindow.hide()
    }

    function test_aDisplayOfTwoHasTheBarOnTheOther_data() {
        return [{ tag: "first", recorded: 0, other: 1 }, { tag: "second", recorded: 1, other: 0 }]
    }

    function test_aDisplayOfTwoHasTheBarOnTheOther(data) {
        if (oneScreen)
            skip("the two-screen layout's case")
        portalDesktop(ScreenSharing.WindowPicking_Unavailable)
        createRoot()
        recordScreen(data.recorded)
        waitForRecording()
        tryCompare(root.recordingBar, "visible", true)
        const corner = cornerOf(data.other)
        tryCompare(root.recordingBar, "x", corner.x)
        compare(root.recordingBar.y, corner.y)
        verify(!intersects(barRect(), screenRect(data.recorded)))
        compare(root.barNoticeBox.visible, false)
        // Its frame would lie on the recorded screen's edges.
        compare(root.recordingBar.borderWindow.visible, false)
    }

    function test_aRegionHasTheBarOutsideItOnItsScreen() {
        if (oneScreen)
            skip("the two-screen layout's case")
        portalDesktop(ScreenSharing.WindowPicking_Unavailable)
        createRoot()
        // Over the usual corner: the bar goes above the region.
        const region = Qt.rect(1000, 500, 920, 580)
        recordRegion(region)
        waitForRecording()
        tryCompare(root.recordingBar, "visible", true)
        tryVerify(() => !intersects(barRect(), region), 3000)
        verify(root.recordingBar.y + barSize.height <= region.y)
        const first = screenRect(0)
        verify(root.recordingBar.x >= first.x && root.recordingBar.x + barSize.width <= first.x + first.width)
        // The border frames the region as before.
        const border = root.recordingBar.borderWindow
        tryCompare(border, "visible", true)
        compare(Qt.rect(border.x + border.areaX, border.y + border.areaY, border.areaW, border.areaH), region)
        // Its frame lies outside the region, which the capture records with our windows.
        compare(border.frameOutside, true)
        const top = findChild(border.contentItem, "frameTop")
        compare(top.y + top.height, border.areaY)
    }

    // Where the capture leaves our windows out, the bar keeps its usual corner.
    function test_whereOurWindowsAreLeftOutTheBarKeepsItsCorner() {
        if (oneScreen)
            skip("the two-screen layout's case")
        scriptedSharing.set(ScreenSharing.WindowPicking_Listed, "", false, false)
        createRoot()
        recordScreen(0)
        waitForRecording()
        const place = KorvantaEngine.screenSharing.recordingBarPlace(barSize)
        compare(place.placed, false)
        compare(place.inPicture, false)
        const corner = cornerOf(0)
        tryCompare(root.recordingBar, "x", corner.x)
        compare(root.recordingBar.y, corner.y)
        // The border as before: across the recorded screen's edges.
        tryCompare(root.recordingBar.borderWindow, "visible", true)
        compare(root.recordingBar.borderWindow.frameOutside, false)
    }

    function test_theOnlyScreenIsToldOnceAndTheBarMayBeHidden() {
        if (!oneScreen)
            skip("the one-screen layout's case")
        portalDesktop(ScreenSharing.WindowPicking_Unavailable)
        createRoot()
        recordScreen(0)
        // Told first; nothing records until the answer.
        tryCompare(root.barNoticeBox, "visible", true, 10000)
        compare(KorvantaEngine.recordStatus, KorvantaEngine.RecordStatus_Idle)
        waitForRendering(root.barNoticeBox.contentItem)
        grabImage(root.barNoticeBox.contentItem).save(screenshotDir + "/bar-in-video-notice.png")
        mouseClick(root.barNoticeBox.acceptButton)
        waitForRecording()
        compare(gOkuSettings.barInVideoNoticeShown, true)
        compare(gOkuSettings.hideBarInVideo, true)
        compare(String(testHost.storedSetting("Record/barInVideoNoticeShown")), "true")
        compare(root.recordingBarHidden, true)
        wait(300)
        compare(root.recordingBar.visible, false)
        compare(root.canStopFromTray(), true)

        // The main window comes up while it records, with the time and the stop.
        root.showMainWindow()
        tryCompare(root, "visible", true)
        const stopRow = button("stopRow")
        tryCompare(stopRow, "visible", true)
        waitForRendering(root.contentItem)
        grabImage(root.contentItem).save(screenshotDir + "/start-panel-stop-row.png")
        mouseClick(button("stopRecordingButton"))
        tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Idle, 15000)
        compare(root.recordingBarHidden, false)
        compare(root.canStopFromTray(), false)

        // Not told again; the answer holds: the tray's stop this time.
        root.showMainWindow()
        tryCompare(root, "visible", true)
        recordScreen(0)
        waitForRecording()
        compare(root.barNoticeBox.visible, false)
        compare(root.recordingBarHidden, true)
        root.stopRecordingFromTray()
        tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Idle, 15000)

        // Switched off in the settings menu: the bar shows, in the picture.
        gOkuSettings.hideBarInVideo = false
        root.showMainWindow()
        tryCompare(root, "visible", true)
        recordScreen(0)
        waitForRecording()
        compare(root.barNoticeBox.visible, false)
        tryCompare(root.recordingBar, "visible", true)
        compare(KorvantaEngine.screenSharing.recordingBarPlace(barSize).inPicture, true)
    }

    function test_theNoticeClosedUnansweredStartsNothingAndAsksAgain() {
        if (!oneScreen)
            skip("the one-screen layout's case")
        portalDesktop(ScreenSharing.WindowPicking_Unavailable)
        createRoot()
        recordScreen(0)
        tryCompare(root.barNoticeBox, "visible", true, 10000)
        root.barNoticeBox.messageClose()
        tryCompare(root, "visible", true)
        compare(KorvantaEngine.recordStatus, KorvantaEngine.RecordStatus_Idle)
        compare(KorvantaEngine.screenSharing.recordingBarPlace(barSize).placed, false, "no screen layer left")
        compare(gOkuSettings.barInVideoNoticeShown, false)
        // Kept the bar: it records with the bar in it.
        recordScreen(0)
        tryCompare(root.barNoticeBox, "visible", true, 10000)
        mouseClick(root.barNoticeBox.centerBoxItem.rejectButton)
        waitForRecording()
        compare(gOkuSettings.barInVideoNoticeShown, true)
        compare(gOkuSettings.hideBarInVideo, false)
        tryCompare(root.recordingBar, "visible", true)
    }

    // The desktop asks which screen to share when the recording starts: "not determined" holds
    // nothing up, a refusal opens the guide.
    function test_theScreenAskedAtTheStartHoldsNothingUp_data() {
        return [
            { tag: "not determined where the desktop asks", status: 2, asked: true, guide: false },
            { tag: "refused where the desktop asks", status: 1, asked: true, guide: true },
            { tag: "not determined elsewhere", status: 2, asked: false, guide: true }
        ]
    }

    function test_theScreenAskedAtTheStartHoldsNothingUp(data) {
        if (oneScreen)
            skip("the two-screen layout's case")
        gNativeEvent.screenStatus = data.status
        gNativeEvent.screenAsked = data.asked
        createRoot()
        if (root.authorizationWindow)
            root.authorizationWindow.close()
        mouseClick(button("displayButton"))
        if (data.guide) {
            tryVerify(() => root.authorizationWindow && root.authorizationWindow.visible, 5000)
            compare(root.pickingHolderManager.screenWindowList.length, 0)
        } else {
            tryCompare(root.pickingHolderManager.screenWindowList, "length", Qt.application.screens.length)
            verify(!(root.authorizationWindow && root.authorizationWindow.visible))
        }
    }

    function test_chooseAgainIsOfferedWhereAChooserKeepsTheChoice_data() {
        return [
            { tag: "a chooser for screens and windows", chooses: true, picking: ScreenSharing.WindowPicking_DesktopChooser },
            { tag: "a chooser for screens only", chooses: true, picking: ScreenSharing.WindowPicking_Unavailable },
            { tag: "no chooser", chooses: false, picking: ScreenSharing.WindowPicking_Listed }
        ]
    }

    function test_chooseAgainIsOfferedWhereAChooserKeepsTheChoice(data) {
        if (oneScreen)
            skip("the two-screen layout's case")
        scriptedSharing.set(data.picking, "", data.chooses, data.chooses)
        createRoot()
        mouseClick(button("settingsButton"))
        const menu = root.settingsMenu
        tryCompare(menu, "visible", true)
        const screenItem = findChild(menu.contentItem, "chooseScreenAgainItem")
        const windowItem = findChild(menu.contentItem, "chooseWindowAgainItem")
        const hideItem = findChild(menu.contentItem, "hideBarInVideoItem")
        compare(screenItem.visible, data.chooses)
        compare(windowItem.visible, data.picking === ScreenSharing.WindowPicking_DesktopChooser)
        compare(hideItem.visible, data.chooses)
        if (!data.chooses) {
            menu.close()
            return
        }
        waitForRendering(menu.contentItem)
        grabImage(menu.contentItem).save(screenshotDir + "/settings-menu-choose-again-" + data.picking + ".png")
        mouseClick(screenItem)
        tryCompare(menu, "visible", false)
        const names = []
        for (let i = 0; i < Qt.application.screens.length; ++i)
            names.push("display:" + Qt.application.screens[i].name)
        compare(scriptedSharing.forgotten, names)
        if (windowItem.visible) {
            mouseClick(button("settingsButton"))
            tryCompare(menu, "visible", true)
            mouseClick(windowItem)
            tryCompare(menu, "visible", false)
            compare(scriptedSharing.forgotten, names.concat(["window"]))
        }
        // The bar's choice is there to change too.
        mouseClick(button("settingsButton"))
        tryCompare(menu, "visible", true)
        mouseClick(hideItem)
        compare(gOkuSettings.hideBarInVideo, true)
        menu.close()
    }
}
