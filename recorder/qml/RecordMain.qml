import QtQuick
import QtQuick.Window
import QtQuick.Controls
import korvanta_core
import KorvantaEngine 1.0
import KorvantaUtilsUI
import Toou2D 1.0
import "./PickingHolder"
import "./PublicUI"
import "InfoEvent/InfoRecord.js" as InfoRecord
import "RecordStartAttributes.js" as RecordStartAttributes

// The recorder's root: the main window and the whole recording flow, from the choice of the
// mode to the hand-over of the new project to the editor.
RecordMainWindow {
    id: recordMainWindow
    objectName: "recordMainWindow"

    property point readyStartWindowCenter: Qt.point(0, 0)
    property rect readyStartRecordRect: Qt.rect(0, 0, 0, 0)
    property rect readyStartRecordPixRect: Qt.rect(0, 0, 0, 0)
    property var selectRecordWindow: null
    property var selectBorderWindow: null
    property string currentRecordSource: ""
    property string currentRecordWindowName: ""
    property var authorizationWindow: null
    property bool launchMicrophonesSent: false
    property bool launchCamerasSent: false
    property alias macSystemMenu: macSystemMenu
    property alias errorMessageBox: errorMessageBox
    property alias countdownLoader: countdownWidnowLoader
    property alias pickingHolderManager: pickingHolderManager
    property alias recordingBar: recordingBar

    systemMenu: macSystemMenu
    canShowMainWindow: KorvantaEngine.recordStatus === KorvantaEngine.RecordStatus_Idle
                       && !countdownWidnowLoader.itemVisible
                       && !(selectRecordWindow && selectRecordWindow.visible)
                       && !(selectBorderWindow && selectBorderWindow.visible)
                       && pickingHolderManager.screenWindowList.length === 0

    function checkAndOpenAuthorizationWindow() {
        if (!gNativeEvent.needAuthPermission())
            return true
        if (!authorizationWindow) {
            const component = Qt.createComponent("qrc:/qml/More/AuthorizationPopup.qml")
            if (component.status !== Component.Ready) {
                console.warn("[QML] permission guide:", component.errorString())
                return false
            }
            authorizationWindow = component.createObject(recordMainWindow)
        }
        authorizationWindow.open()
        return false
    }

    function initRecord() {
        console.log("[QML] initRecord() recordStatus=" + KorvantaEngine.recordStatus)
        KorvantaEngine.removeAllScreenLayer()
        console.log("[QML] initRecord() removeAllScreenLayer 完成")
        if (selectRecordWindow) {
            selectRecordWindow.destroy()
            selectRecordWindow = null
        }
        if (selectBorderWindow) {
            selectBorderWindow.destroy()
            selectBorderWindow = null
        }
    }

    // The new transient parent reaches the window system when the window is shown again. An
    // X11 window manager takes a moment to let go of a window that was hidden, and a window
    // shown again before then stays unmapped: it is shown (and `then` run) a little later.
    function setRecordTransientParent(parentWindow, then) {
        recordMainWindow.hide()
        recordMainWindow.transientParent = parentWindow
        reshowTimer.then = then || null
        reshowTimer.restart()
    }

    Timer {
        id: reshowTimer
        property var then: null
        interval: 200
        onTriggered: {
            recordMainWindow.show()
            const after = then
            then = null
            if (after)
                after()
        }
    }

    function screenAt(index) {
        const screens = Qt.application.screens
        return index >= 0 && index < screens.length ? screens[index] : null
    }

    function showLayerError(message, fallback, logText) {
        errorMessageBox.messageText = message && message !== "" ? message : fallback
        errorMessageBox.open()
        console.log(logText, message)
    }

    onSelectRecordType: recordType => {
        console.log("[QML] 点击录制按钮 recordType=" + recordType + " recordStatus=" + KorvantaEngine.recordStatus)
        initRecord()
        if (recordType === "Screen") {
            currentRecordSource = "Display"
            KorvantaEngine.refreshAvailableScreens()
            pickingHolderManager.selectScreen()
        } else if (recordType === "Custom") {
            currentRecordSource = "Custom"
            KorvantaEngine.refreshAvailableScreens()
            pickingHolderManager.customSize()
        } else if (recordType === "Window") {
            currentRecordSource = "Window"
            const component = Qt.createComponent("qrc:/qml/SelectRecordWindow.qml")
            if (component.status !== Component.Ready) {
                console.warn("[QML] window selection:", component.errorString())
                return
            }
            selectRecordWindow = component.createObject(null)
            selectRecordWindow.showMaximized(recordMainWindow)
            setRecordTransientParent(selectRecordWindow, () => {
                showScreenBottom()
                recordMainWindow.raise()
            })
        } else {
            console.log("Unknown record type selected:", recordType)
        }
    }

    onPermissionRequired: checkAndOpenAuthorizationWindow()

    function onWindowChosen(windowLogicalRect, currentScreenIndex, windowDetail) {
        const processes = KorvantaEngine.windowListModel.processListModel
        const processName = processes ? processes.selectedProcessName : ""
        currentRecordWindowName = processName !== "" ? processName
                                                     : (windowDetail && windowDetail.windowName ? windowDetail.windowName : "")
        selectRecordWindow.hide()
        pickingHolderManager.screenRecordIndex = currentScreenIndex
        const pixelRect = OkuUtilsFunc.logicalToPixel(windowLogicalRect, screenAt(currentScreenIndex))
        pickingHolderManager.screenRecordRect = pixelRect
        console.log("Selected window info:", windowLogicalRect, "pixelRect=", pixelRect)
        const component = Qt.createComponent("qrc:/qml/PickingHolder/BorderWindow.qml")
        if (component.status !== Component.Ready) {
            console.warn("[QML] window frame:", component.errorString())
            return
        }
        selectBorderWindow = component.createObject(null)
        setRecordTransientParent(selectBorderWindow)
        selectBorderWindow.show()
        selectBorderWindow.setGeometry(windowLogicalRect)
        selectBorderWindow.setWindowDetail(windowDetail, Qt.size(pixelRect.width, pixelRect.height))
    }

    function startWindowRecording(windowDetail) {
        selectBorderWindow.hide()
        const windowName = currentRecordWindowName
        const index = pickingHolderManager.screenRecordIndex
        const globalRect = pickingHolderManager.screenRecordRect
        initRecord()
        const screen = screenAt(index)
        const local = OkuUtilsFunc.globalRectToScreenRect(globalRect, screen)
        console.log("Window record region transform:", "global=", globalRect, "screen=", local,
                    "dpr=", OkuUtilsFunc.devicePixelRatio(screen))
        const added = KorvantaEngine.addScreenRegionLayer(index, local.x, local.y, local.width, local.height,
                                                          "Custom Area", windowName, () => {}, message => {
            showLayerError(message, qsTranslate("QObject", "Failed to add window region layer."), "Failed to add window region layer:")
        })
        if (added)
            tryStartRecord(globalRect)
    }

    function tryStartRecord(pixRect) {
        console.log("[QML] tryStartRecord() countdown=" + gOkuSettings.recordingCountdown + " pixRect=" + pixRect)
        prewarmScreenPermission()
        readyStartRecordPixRect = pixRect
        if (gOkuSettings.recordingCountdown <= 0) {
            startRecording()
            return
        }
        readyStartRecordRect = OkuUtilsFunc.pixelToLogical(pixRect)
        readyStartWindowCenter = Qt.point(readyStartRecordRect.x + readyStartRecordRect.width / 2,
                                          readyStartRecordRect.y + readyStartRecordRect.height / 2)
        console.log("[QML] tryStartRecord() 显示倒计时 center=" + readyStartWindowCenter)
        // The sound is attached as the countdown begins: what plays then is heard from the
        // recording's first frame.
        KorvantaEngine.prepareSound()
        countdownWidnowLoader.itemVisible = true
    }

    function startEventAttributes() {
        const cameras = []
        const cameraModel = KorvantaEngine.cameraListModel
        for (let i = 0; i < cameraModel.rowCount(); ++i) {
            const camera = cameraModel.deviceAt(i)
            cameras.push({ deviceId: camera.deviceId, isBuiltin: camera.isBuiltin })
        }
        const apps = []
        const appModel = KorvantaEngine.audioAppSourceListModel
        for (let row = 0; row < appModel.rowCount(); ++row) {
            const index = appModel.index(row, 0)
            if (appModel.data(index, 262))
                apps.push(appModel.data(index, 258))
        }
        return RecordStartAttributes.build({
            source: currentRecordSource,
            pixRect: readyStartRecordPixRect,
            quality: gOkuSettings.recordingQuality,
            fps: KorvantaEngine.recordFps,
            microphoneCount: KorvantaEngine.microphoneListModel.rowCount(),
            microphoneEnabled: KorvantaEngine.microphoneEnabled,
            cameras: cameras,
            cameraId: currentWebcamDeviceId,
            systemAudioEnabled: KorvantaEngine.systemAudioEnabled,
            appMode: KorvantaEngine.audioSourceMode === KorvantaEngine.AudioSourceMode_App,
            selectedApps: apps,
            countdown: gOkuSettings.recordingCountdown,
            windowName: currentRecordWindowName,
            hideIcons: gOkuSettings.hideDesktopIcons,
            hideTaskbar: gOkuSettings.hideTaskbar
        })
    }

    function startRecording() {
        console.log("[QML] startRecording() 进入 recordStatus=" + KorvantaEngine.recordStatus
                    + " source=" + currentRecordSource)
        try {
            InfoRecord.startRecording(currentRecordSource, startEventAttributes())
        } catch (e) {
            console.log("Error in startRecording:", e)
        }
        // Set from the settings at every start, so a flag switched off since is not kept.
        KorvantaEngine.hideDesktopIconsOnRecord = gOkuSettings.hideDesktopIcons
        KorvantaEngine.hideTaskbarOnRecord = gOkuSettings.hideTaskbar
        KorvantaEngine.recordOutputDir = gOkuSettings.outputDir
        KorvantaEngine.recordQuality = gOkuSettings.recordingQuality
        KorvantaEngine.recordZoomEventEnabled = gOkuSettings.autoZoomEffects
        recordMainWindow.hide()
        recordingBar.init()
        recordingBar.show()
        recordingBar.showBorder()
        console.log("[QML] startRecording() 准备调用 KorvantaEngine.startRecord()" + " outputDir="
                    + KorvantaEngine.recordOutputDir + " quality=" + KorvantaEngine.recordQuality)
        KorvantaEngine.startRecord(() => {
            console.log("[QML] startRecord 成功回调")
        }, message => {
            console.log("[QML] startRecord 失败回调 error=" + message)
            endRecordingCommon()
        })
        console.log("[QML] startRecording() KorvantaEngine.startRecord() 调用已返回")
    }

    function endRecordingCommon() {
        // Cleared at every end, whatever the settings say now.
        KorvantaEngine.hideDesktopIconsOnRecord = false
        KorvantaEngine.hideTaskbarOnRecord = false
        recordingBar.hideBorder()
        recordingBar.hide()
        recordMainWindow.show()
    }

    function isRecordingOrPaused() {
        return KorvantaEngine.recordStatus === KorvantaEngine.RecordStatus_Recording
                || KorvantaEngine.recordStatus === KorvantaEngine.RecordStatus_Paused
    }

    // Ends the recording as the bar's stop does; the editor is started only when asked.
    function stopAndSave(launchEditor, done) {
        KorvantaEngine.stopRecord((metadataPath, durationMs) => {
            console.log("Recording stopped successfully:", metadataPath)
            if (launchEditor) {
                recordMainWindow.showMinimized()
                QmlHelper.launchEditor(metadataPath)
            }
            gOkuSettings.setValue("Record/lastRecordSeconds", durationMs / 1000)
            gOkuSettings.setValue("Record/lastRecordType", currentRecordSource)
            if (done)
                done()
        }, message => {
            console.log("Failed to stop recording:", message)
            if (done)
                done()
        })
    }

    // The tray's exit while a recording runs: save it into the history first, then quit.
    // True when the quit follows the stop.
    function stopRecordingForExit() {
        if (!isRecordingOrPaused())
            return false
        endRecordingCommon()
        stopAndSave(false, () => Qt.exit(0))
        return true
    }

    Component.onCompleted: {
        QmlHelper.checkUpdate()
        try {
            InfoRecord.infoDevice(QmlHelper.getDeviceInfo())
            InfoRecord.infoScreen(QmlHelper.getScreenInfo())
        } catch (e) {
            console.log("[QML] launch events:", e)
        }
        Qt.callLater(checkAndOpenAuthorizationWindow)
    }

    // The sound server's first answer may come after the start's check of the permissions: a
    // refusal learnt then opens the guide as that check would have.
    Connections {
        target: gNativeEvent
        enabled: !recordMainWindow.authorizationWindow
        function onPermissionStatusChanged() { recordMainWindow.checkAndOpenAuthorizationWindow() }
    }

    // The launch's microphone and camera events wait for the first lists the workers hand back.
    Connections {
        target: KorvantaEngine.microphoneListModel
        enabled: !recordMainWindow.launchMicrophonesSent
        function onRefilled() {
            recordMainWindow.launchMicrophonesSent = true
            InfoRecord.infoMicrophone(QmlHelper.getMicrophoneInfo())
        }
    }
    Connections {
        target: KorvantaEngine.cameraListModel
        enabled: !recordMainWindow.launchCamerasSent
        function onRefilled() {
            recordMainWindow.launchCamerasSent = true
            InfoRecord.infoCamera(QmlHelper.getCameraInfo())
        }
    }

    MacSystemMenu {
        id: macSystemMenu
        parentWindow: recordMainWindow
        historyListModel: KorvantaEngine.historyListModel
        checkProjectResourcesExist: path => KorvantaEngine.checkProjectResourcesExist(path)
    }

    T2DWorld {
        appStartupTheme: "Dark"
        appThemePaths: ["qrc:/KorvantaUtilsUI/themes/"]
    }

    FontLoader { id: semibold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: light; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: regular; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }

    Connections {
        id: updateConnection
        target: QmlHelper
        function onCheckUpdateResult(newVersion, newContent, newUrl, important) {
            // Later checks (from the settings) open their own dialog.
            updateConnection.enabled = false
            if (!newVersion || newVersion === "")
                return
            const component = Qt.createComponent("qrc:/KorvantaUtilsUI/SettingsModule/CheckUpdateDialog.qml")
            if (component.status !== Component.Ready) {
                console.warn("[QML] update dialog:", component.errorString())
                return
            }
            const dialog = component.createObject(null, {
                autoCheck: false, checkState: 1, newVersion: newVersion, newContent: newContent,
                newUrl: newUrl, important: important
            })
            dialog.showWindowCenter(recordMainWindow)
            dialog.requestActivate()
        }
    }

    Connections {
        target: KorvantaEngine.historyListModel
        function onHistoryRemoved(filePath) {
            if (typeof gRecordService !== "undefined" && gRecordService)
                gRecordService.notifyHistoryListChanged()
        }
    }
    Connections {
        target: typeof gRecordService !== "undefined" ? gRecordService : null
        function onHistoryListChanged() {
            KorvantaEngine.historyListModel.load()
        }
    }

    OkuMessageBox {
        id: errorMessageBox
        objectName: "errorMessageBox"
        cancelButtonVisible: false
    }

    OkuWindowLoader {
        id: countdownWidnowLoader
        tagSource: "qrc:/qml/RecordStartCountdown.qml"
        onOpened: {
            recordMainWindow.hide()
            if (readyStartWindowCenter.x === 0 && readyStartWindowCenter.y === 0) {
                const s = recordMainWindow.screen
                readyStartWindowCenter = Qt.point(s.virtualX + s.width / 2, s.virtualY + s.height / 2)
            }
            console.log("Showing countdown at center:", readyStartWindowCenter)
            itemWindow.showRecordRect(readyStartRecordRect)
        }
    }

    Connections {
        target: countdownWidnowLoader.itemWindow
        ignoreUnknownSignals: true
        function onCountdownfinish(bstart) {
            console.log("[QML] 倒计时结束 bstart=" + bstart)
            countdownWidnowLoader.itemVisible = false
            if (bstart) {
                recordMainWindow.startRecording()
                return
            }
            KorvantaEngine.releasePreparedSound()
            try {
                InfoRecord.cancelRecording(currentRecordSource)
            } catch (e) {
            }
            recordMainWindow.showMainWindow()
        }
    }

    Connections {
        target: selectRecordWindow
        ignoreUnknownSignals: true
        function onWindowSelected(windowLogicalRect, currentScreenIndex, windowDetail) {
            recordMainWindow.onWindowChosen(windowLogicalRect, currentScreenIndex, windowDetail)
        }
        function onCancelled() {
            try {
                InfoRecord.cancelRecording("Window")
            } catch (e) {
            }
            selectRecordWindow.hide()
            console.log("Window selection cancelled")
        }
        function onVisibleChanged() {
            if (selectRecordWindow && !selectRecordWindow.visible)
                recordMainWindow.setRecordTransientParent(null)
        }
    }

    Connections {
        target: selectBorderWindow
        ignoreUnknownSignals: true
        function onStartRecording(windowDetail) {
            recordMainWindow.startWindowRecording(windowDetail)
        }
        function onVisibleChanged() {
            if (selectBorderWindow && !selectBorderWindow.visible)
                recordMainWindow.setRecordTransientParent(null)
        }
    }

    PickingHolderManager {
        id: pickingHolderManager
        onPickingAreaFinished: (index, pixRect) => {
            recordMainWindow.initRecord()
            console.log("Picked area rect (pixel coords):", pixRect, "index", index)
            const local = OkuUtilsFunc.globalRectToScreenRect(pixRect)
            console.log("Picked area rect (screen coords):", local, "dpr=",
                        OkuUtilsFunc.devicePixelRatio(recordMainWindow.screenAt(index)))
            const added = KorvantaEngine.addScreenRegionLayer(index, local.x, local.y, local.width, local.height,
                                                              "Custom Area", "", () => {}, message => {
                recordMainWindow.showLayerError(message, qsTranslate("QObject", "Failed to add screen region layer"),
                                                "Failed to add screen region layer:")
            })
            if (added)
                recordMainWindow.tryStartRecord(pixRect)
        }
        onPickingScreenFinished: (index, pixRect, screenName) => {
            recordMainWindow.initRecord()
            const added = KorvantaEngine.addScreenLayer(index, "Screen " + (index + 1) + screenName, () => {}, message => {
                recordMainWindow.showLayerError(message, qsTranslate("QObject", "Failed to add screen layer"), "Failed to add screen layer:")
            })
            if (added)
                recordMainWindow.tryStartRecord(pixRect)
        }
    }

    RecordingBar {
        id: recordingBar
        visible: false
        recordSource: recordMainWindow.currentRecordSource
        recordPixRect: recordMainWindow.readyStartRecordPixRect
        onStopRecording: {
            recordMainWindow.endRecordingCommon()
            if (recordMainWindow.isRecordingOrPaused())
                recordMainWindow.stopAndSave(true)
        }
        onDeleteRecord: {
            recordMainWindow.endRecordingCommon()
            if (recordMainWindow.isRecordingOrPaused())
                KorvantaEngine.deleteRecord()
        }
    }
}
