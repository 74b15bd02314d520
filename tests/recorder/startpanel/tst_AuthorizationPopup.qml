import QtQuick
import QtTest

// The permission guide against scripted bridge statuses.
TestCase {
    id: testCase
    name: "AuthorizationPopup"
    when: windowShown

    property var guide: null

    function setStatuses(mic, cam, scn, acc) {
        gNativeEvent.microphoneStatus = mic
        gNativeEvent.cameraStatus = cam
        gNativeEvent.screenStatus = scn
        gNativeEvent.accessibilityStatus = acc
    }

    function init() {
        gNativeEvent.requests = []
        gNativeEvent.inputDeviceClicks = false
        setStatuses(0, 0, 0, 0)
        const component = Qt.createComponent("qrc:/qml/More/AuthorizationPopup.qml")
        compare(component.status, Component.Ready, component.errorString())
        guide = component.createObject(null)
        verify(guide)
    }

    function cleanup() {
        guide.destroy()
        guide = null
    }

    function row(name) {
        return findChild(guide.contentItem, name)
    }

    function granted(name) {
        return findChild(row(name), "grantedMark").visible
    }

    function actionText(name) {
        const button = findChild(row(name), "actionButton")
        return button.visible ? button.text : ""
    }

    function test_allGrantedOkClosesWithoutQuestion() {
        guide.open()
        tryCompare(guide, "visible", true)
        waitForRendering(guide.contentItem)
        wait(50)
        compare(guide.width, 732)
        compare(guide.height, 612)
        for (const name of ["microphoneRow", "cameraRow", "screenRow", "accessibilityRow"]) {
            verify(granted(name), name)
            compare(actionText(name), "", name)
        }
        mouseClick(findChild(guide.contentItem, "okButton"))
        tryCompare(guide, "visible", false)
        verify(!guide.restartQuestion.opened)
    }

    function test_buttonTextsFollowTheStatus_data() {
        return [
            { tag: "denied", status: 1, mic: "Open Settings", screen: "Open Settings" },
            { tag: "not determined", status: 2, mic: "Grant Access", screen: "Open Settings" },
        ]
    }

    function test_buttonTextsFollowTheStatus(data) {
        setStatuses(data.status, data.status, data.status, data.status)
        guide.open()
        waitForRendering(guide.contentItem)
        grabImage(guide.contentItem).save(screenshotDir + "/permission-guide-" + data.status + ".png")
        compare(actionText("microphoneRow"), data.mic)
        compare(actionText("cameraRow"), data.mic)
        compare(actionText("accessibilityRow"), data.mic)
        compare(actionText("screenRow"), data.screen)
        verify(!granted("microphoneRow"))
    }

    function test_announcedGrantTurnsGreenAndClosingAsksRestart() {
        setStatuses(2, 0, 0, 0)
        guide.open()
        waitForRendering(guide.contentItem)
        mouseClick(findChild(row("microphoneRow"), "actionButton"))
        compare(gNativeEvent.requests, ["microphone"])
        compare(guide.clickedMask, 1)
        // The system said yes: the bridge announces it and the row turns green at once.
        gNativeEvent.microphoneStatus = 0
        gNativeEvent.announce()
        tryVerify(() => granted("microphoneRow"), 300)

        guide.closeWindow()
        tryCompare(guide.restartQuestion, "opened", true)
        verify(guide.visible)
        // "Later" closes; opening again and closing asks again.
        guide.restartQuestion.reject()
        tryCompare(guide, "visible", false)
        guide.open()
        guide.closeWindow()
        tryCompare(guide.restartQuestion, "opened", true)
        guide.restartQuestion.accept()
        tryCompare(guide, "visible", false)
        compare(gNativeEvent.requests, ["microphone", "restart"])
    }

    function test_grantInTheSettingsShowsWithinAPoll() {
        setStatuses(0, 0, 1, 0)
        guide.open()
        waitForRendering(guide.contentItem)
        mouseClick(findChild(row("screenRow"), "actionButton"))
        compare(gNativeEvent.requests, ["screen"])
        gNativeEvent.screenStatus = 0
        // No announcement: the 800 ms poll finds it.
        tryVerify(() => granted("screenRow"), 1500)
    }

    function test_eachButtonAsksForItsOwnPermission() {
        setStatuses(2, 1, 1, 2)
        guide.open()
        waitForRendering(guide.contentItem)
        for (const name of ["cameraRow", "accessibilityRow"])
            mouseClick(findChild(row(name), "actionButton"))
        compare(gNativeEvent.requests, ["camera", "accessibility"])
        compare(guide.clickedMask, 2 | 8)
        verify(!guide.needsRestart())
        gNativeEvent.accessibilityStatus = 0
        verify(guide.needsRestart())
    }

    // Where clicks come from the input devices (a Wayland desktop), the accessibility row is
    // about them and says how to get them; X11's row stays as it is.
    function test_clicksFromInputDevices_data() {
        return [
            { tag: "Wayland without the input group", clicks: true, acc: 2, note: true, granted: false },
            { tag: "Wayland in the input group", clicks: true, acc: 0, note: false, granted: true },
            { tag: "X11", clicks: false, acc: 2, note: false, granted: false },
        ]
    }

    function test_clicksFromInputDevices(data) {
        gNativeEvent.inputDeviceClicks = data.clicks
        setStatuses(0, 0, 2, data.acc)
        guide.open()
        waitForRendering(guide.contentItem)
        const label = findChild(row("accessibilityRow"), "label")
        compare(label.text, data.clicks ? "Allow Korvanta to read mouse clicks during recording, for zoom steps"
                                        : "Allow Korvanta to capture shortcut key clicks during recording")
        const note = findChild(guide.contentItem, "accessibilityNote")
        compare(note.visible, data.note)
        if (data.note) {
            verify(note.text.indexOf("\"input\" group") >= 0, note.text)
            verify(note.text.indexOf("zoom steps") >= 0, note.text)
        }
        compare(granted("accessibilityRow"), data.granted)
        compare(actionText("screenRow"), "Open Settings", "not determined before the desktop was asked")
        // Everything fits the window.
        const ok = findChild(guide.contentItem, "okButton")
        verify(ok.mapToItem(guide.contentItem, 0, ok.height).y <= guide.height - guide.margins)
        if (data.clicks)
            grabImage(guide.contentItem).save(screenshotDir + "/permission-guide-wayland-acc" + data.acc + ".png")
    }
}
