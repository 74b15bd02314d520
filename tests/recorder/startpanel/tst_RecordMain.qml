import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEngine 1.0
import KorvantaUtilsUI

// The recorder's root document with the real recording engine: the flow from a mode button
// through picking, countdown and recording to its end, the hide flags, the update result, the
// layer's name and the history kept in step with the editors.
TestCase {
    id: testCase
    name: "RecordMain"
    when: windowShown

    property var root: null
    readonly property rect region: Qt.rect(100, 120, 640, 360)

    SignalSpy {
        id: updateResults
        target: QmlHelper
        signalName: "checkUpdateResult"
    }

    function initTestCase() {
        testHost.stopUpdateServer()
        gOkuSettings.outputDir = testHost.tempPath("videos")
    }

    function init() {
        gOkuSettings.recordingCountdown = 0
        gOkuSettings.hideDesktopIcons = false
        gOkuSettings.hideTaskbar = false
        gKorvantaInfoEvent.clear()
        updateResults.clear()
    }

    function cleanup() {
        if (root) {
            if (KorvantaEngine.recordStatus !== KorvantaEngine.RecordStatus_Idle)
                root.recordingBar.deleteRecord()
            tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Idle, 10000)
            root.pickingHolderManager.destructionHolder()
            root.destroy()
            root = null
        }
        testHost.stopStarted()
        topLevelWindows.close("Check for updates")
        gNativeEvent.microphoneStatus = 0
        wait(50)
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

    // The region picker on every screen, the rectangle given on the first, and its start.
    function startRegion(rect) {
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

    function startEvent() {
        return gKorvantaInfoEvent.events().find(e => e.kind === "info" && e.activity === "Start_Recording")
    }

    function test_countdownZeroStartsAtOnceWithThePickedRectangle() {
        createRoot()
        startRegion(region)
        // No countdown window in between: the bar and its border come at once.
        compare(root.countdownLoader.itemVisible, false)
        waitForRecording()
        compare(root.countdownLoader.itemVisible, false)
        compare(root.readyStartRecordPixRect, region)
        compare(root.recordingBar.recordPixRect, region)
        const border = root.recordingBar.borderWindow
        tryCompare(border, "visible", true)
        compare(Qt.rect(border.x + border.areaX, border.y + border.areaY, border.areaW, border.areaH), region)
        compare(startEvent().attributes.RecordSize, "640*360")
        verify(!root.visible)
    }

    // Set from the settings at every start, cleared at every end: a setting switched off during
    // a recording leaves no flag for the next one.
    function test_hideFlagsFollowTheSettingsAtEveryStartAndClearAtEveryEnd() {
        createRoot()
        gOkuSettings.hideDesktopIcons = true
        gOkuSettings.hideTaskbar = true
        startRegion(region)
        waitForRecording()
        compare(KorvantaEngine.hideDesktopIconsOnRecord, true)
        compare(KorvantaEngine.hideTaskbarOnRecord, true)
        gOkuSettings.hideDesktopIcons = false
        gOkuSettings.hideTaskbar = false
        root.recordingBar.deleteRecord()
        tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Idle, 10000)
        compare(KorvantaEngine.hideDesktopIconsOnRecord, false)
        compare(KorvantaEngine.hideTaskbarOnRecord, false)

        KorvantaEngine.hideDesktopIconsOnRecord = true // left over from anywhere
        startRegion(region)
        waitForRecording()
        compare(KorvantaEngine.hideDesktopIconsOnRecord, false)
        compare(KorvantaEngine.hideTaskbarOnRecord, false)
    }

    SignalSpy {
        id: cameraRefills
        target: KorvantaEngine.cameraListModel
        signalName: "refilled"
    }

    SignalSpy {
        id: microphoneRefills
        target: KorvantaEngine.microphoneListModel
        signalName: "refilled"
    }

    // The launch's microphone and camera events wait for the lists that workers fetch, name the
    // engine's own devices, and come once.
    function test_launchDeviceEventsComeOnceWithTheEnginesLists() {
        const launch = activity => gKorvantaInfoEvent.events().filter(e => e.window === "Launch"
                                                                         && e.activity === activity)
        createRoot()
        tryVerify(() => launch("Info_Camera").length === 1 && launch("Info_Microphone").length === 1, 10000)
        compare(launch("Info_Camera")[0].attributes.Camerainfo.Camera1[0], "Test Camera")
        compare(launch("Info_Microphone")[0].attributes.Micinfo.Mic1[0],
                KorvantaEngine.microphoneListModel.deviceAt(0).name)
        cameraRefills.clear()
        microphoneRefills.clear()
        KorvantaEngine.refreshAvailableCameras()
        KorvantaEngine.refreshAvailableMicrophones()
        tryVerify(() => cameraRefills.count > 0 && microphoneRefills.count > 0, 10000)
        compare(launch("Info_Camera").length, 1)
        compare(launch("Info_Microphone").length, 1)
    }

    // The sound server may answer after the start's look at the permissions: a refusal learnt
    // then opens the guide as that look would have.
    function test_aRefusalLearntAfterTheStartOpensTheGuide() {
        createRoot()
        wait(50)
        compare(root.authorizationWindow, null)
        gNativeEvent.microphoneStatus = 1
        gNativeEvent.announce()
        tryVerify(() => root.authorizationWindow && root.authorizationWindow.visible, 5000)
        compare(root.authorizationWindow.micStatus, 1)
    }

    function test_aModeClickWhileTheGalleryIsOpenDestroysItFirst() {
        createRoot()
        const title = "Select Recording Window"
        mouseClick(button("windowButton"))
        tryVerify(() => root.selectRecordWindow && root.selectRecordWindow.visible, 5000)
        const first = root.selectRecordWindow
        compare(topLevelWindows.visibleCount(title), 1)
        // The main window sits above the gallery, its buttons at hand.
        mouseClick(button("windowButton"))
        tryVerify(() => root.selectRecordWindow && root.selectRecordWindow !== first
                        && root.selectRecordWindow.visible, 5000)
        tryVerify(() => topLevelWindows.visibleCount(title) === 1, 5000)
        mouseClick(button("displayButton"))
        tryCompare(root.pickingHolderManager.screenWindowList, "length", Qt.application.screens.length)
        compare(root.selectRecordWindow, null)
        tryVerify(() => topLevelWindows.visibleCount(title) === 0, 5000)
    }

    function test_theMainWindowStaysHiddenWhile_data() {
        return [
            { tag: "picking" },
            { tag: "counting down" },
            { tag: "recording" }
        ]
    }

    function test_theMainWindowStaysHiddenWhile(data) {
        gOkuSettings.recordingCountdown = data.tag === "counting down" ? 3 : 0
        createRoot()
        mouseClick(button("customButton"))
        const manager = root.pickingHolderManager
        tryCompare(manager.screenWindowList, "length", Qt.application.screens.length)
        if (data.tag !== "picking") {
            manager.screenRecordRect = region
            manager.screenWindowList[0].pickingAreaFinished(manager.screenWindowList[0])
        }
        if (data.tag === "counting down")
            tryCompare(root.countdownLoader, "itemVisible", true)
        if (data.tag === "recording")
            waitForRecording()
        root.close()
        tryCompare(root, "visible", false)
        // What the tray's click does.
        root.showMainWindow()
        wait(200)
        compare(root.visible, false)

        // Back to idle, where it comes again at its size.
        if (data.tag === "picking")
            manager.destructionHolder()
        else if (data.tag === "counting down")
            mouseClick(findChild(root.countdownLoader.itemWindow.contentItem, "cancelCountdownButton"))
        else
            root.recordingBar.deleteRecord()
        tryVerify(() => root.canShowMainWindow, 10000)
        root.width = 500
        root.showMainWindow()
        tryCompare(root, "visible", true)
        compare(root.width, 720)
        compare(root.height, 274)
    }

    function test_onlyTheFirstUpdateResultOpensADialog_data() {
        return [
            { tag: "a newer version", information: "[product]\nversion=9.3\n[describe]\nEnglish=Notes\n", dialogs: 1 },
            { tag: "nothing newer", information: "[product]\nversion=" + Qt.application.version + "\n", dialogs: 0 }
        ]
    }

    function test_onlyTheFirstUpdateResultOpensADialog(data) {
        testHost.serveUpdate(data.information)
        createRoot()
        tryCompare(updateResults, "count", 1, 15000)
        tryVerify(() => topLevelWindows.visibleCount("Check for updates") === data.dialogs, 5000)
        // A later check (the settings' "Check for updates") opens nothing more here.
        QmlHelper.checkUpdate()
        tryCompare(updateResults, "count", 2, 15000)
        wait(300)
        compare(topLevelWindows.visibleCount("Check for updates"), data.dialogs)
        testHost.stopUpdateServer()
    }

    function test_aSuccessfulStopMinimisesAndKeepsTheFractionalSeconds() {
        const editor = testHost.tempPath("editor-arguments.txt")
        testHost.setEnvironment("KORVANTA_FAKE_EDITOR_RECORD", editor)
        createRoot()
        startRegion(region)
        waitForRecording()
        wait(1300)
        root.recordingBar.stopRecording()
        tryCompare(root, "visibility", Window.Minimized, 15000)
        tryVerify(() => testHost.readFile(editor).includes("--end--"), 10000)
        const args = testHost.readFile(editor).split("\n")
        const project = args[args.indexOf("--project") + 1]
        const duration = JSON.parse(testHost.readFile(project)).duration
        verify(duration > 1000, duration)
        const seconds = Number(testHost.storedSetting("Record/lastRecordSeconds"))
        compare(seconds, duration / 1000)
        compare(String(testHost.storedSetting("Record/lastRecordType")), "Custom")
    }

    function test_aDisplayRecordingOnTheSecondScreenNamesItsLayer() {
        createRoot()
        mouseClick(button("displayButton"))
        const manager = root.pickingHolderManager
        tryCompare(manager.screenWindowList, "length", 2)
        const holder = manager.screenWindowList[1]
        holder.pickingScreenFinished(holder)
        waitForRecording()
        const names = []
        for (let i = 0; i < KorvantaEngine.layerListModel.layerCount; ++i)
            names.push(KorvantaEngine.layerListModel.layerInfoAt(i).layerName)
        verify(names.includes("Screen 2" + Qt.application.screens[1].name), JSON.stringify(names))
        const screen = Qt.application.screens[1]
        compare(root.recordingBar.recordPixRect, Qt.rect(screen.virtualX, screen.virtualY, screen.width, screen.height))
    }

    function test_removingAProjectInTheHistoryWindowReachesTheEditors() {
        testHost.setEnvironment("KORVANTA_FAKE_EDITOR_RECORD", testHost.tempPath("history-editor.txt"))
        createRoot()
        startRegion(region)
        waitForRecording()
        wait(500)
        root.recordingBar.stopRecording()
        tryCompare(root, "visibility", Window.Minimized, 15000)
        verify(KorvantaEngine.historyListModel.count > 0, "the recording is in the history")

        const record = testHost.tempPath("client.txt")
        verify(testHost.start("korvanta_recordclient", [record, testHost.tempPath("other.korvanta")]) > 0)
        tryVerify(() => testHost.readFile(record).includes("registered"), 10000)

        root.showMainWindow()
        tryCompare(root, "visibility", Window.Windowed)
        mouseClick(button("fileLibraryButton"))
        const history = findChild(root.contentItem, "header").historyWindow
        verify(history)
        tryCompare(history, "visible", true)
        waitForRendering(history.contentItem)
        const list = findChild(history.contentItem, "list")
        list.forceLayout()
        tryVerify(() => list.count > 0 && list.itemAtIndex(0) !== null, 5000)
        const count = list.count
        mouseClick(findChild(list.itemAtIndex(0), "deleteButton"), 5, 5)
        // The confirmation box is a window declared in the history window's data.
        let box = null
        for (let i = 0; i < history.data.length && !box; ++i) {
            if (history.data[i].objectName === "confirmBox")
                box = history.data[i]
        }
        verify(box)
        tryCompare(box, "visible", true)
        mouseClick(box.acceptButton)
        tryCompare(KorvantaEngine.historyListModel, "count", count - 1, 5000)
        tryVerify(() => testHost.readFile(record).includes("historyListChanged"), 10000)
        history.close()
    }
}
