import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEngine 1.0
import KorvantaUtilsUI

// The device buttons against the test sound server (a null sink as the default output, a sine
// source as microphone) and the lavfi test cameras; a new button stands for a restart.
TestCase {
    id: testCase
    name: "DeviceButtons"
    when: windowShown

    property var host: null

    Component {
        id: hostWindow
        Window {
            width: 600
            height: 120
            visible: true
        }
    }

    function init() {
        // The recorder's start-up lists the devices once, as here.
        KorvantaEngine.refreshAvailableMicrophones()
        KorvantaEngine.refreshAvailableCameras()
        host = hostWindow.createObject(null)
        waitForRendering(host.contentItem)
    }

    function cleanup() {
        host.destroy()
        host = null
        KorvantaEngine.removeAllCameraLayer()
    }

    function makeButton(name) {
        const component = Qt.createComponent("qrc:/qml/PublicUI/" + name + ".qml")
        compare(component.status, Component.Ready, component.errorString())
        const button = component.createObject(host.contentItem, { width: 200, height: 68 })
        verify(button)
        // The saved choice is applied at the next turn of the event loop.
        wait(50)
        return button
    }

    function clickMenuEntry(menu, name) {
        tryCompare(menu, "visible", true)
        waitForRendering(menu.contentItem)
        const entry = findChild(menu.contentItem, name)
        verify(entry, name)
        mouseClick(entry)
    }

    function defaultOutput() {
        const model = KorvantaEngine.audioOutputDeviceListModel
        for (let i = 0; i < model.rowCount(); ++i) {
            if (model.deviceAt(i).isDefault)
                return { id: model.deviceAt(i).id, name: model.deviceAt(i).name }
        }
        return null
    }

    function test_microphoneOffLastsUntilTheNextStart() {
        gOkuSettings.setValue("Korvanta/SelectedMicrophoneId", "")
        let button = makeButton("DeviceMicrophoneButton")
        const microphones = KorvantaEngine.microphoneListModel
        verify(microphones.rowCount() > 0)
        // Texts, not the records: a refresh replaces the records.
        const first = { id: microphones.deviceAt(0).id, name: microphones.deviceAt(0).name }
        compare(button.currentMicrophoneId, first.id)
        compare(button.text, first.name)
        verify(KorvantaEngine.microphoneEnabled)
        compare(String(gOkuSettings.value("Korvanta/SelectedMicrophoneId")), first.id)

        mouseClick(button)
        tryCompare(button.menu, "visible", true)
        waitForRendering(button.menu.contentItem)
        grabImage(button.menu.contentItem).save(screenshotDir + "/microphone-menu.png")
        clickMenuEntry(button.menu, "noMicrophone")
        compare(button.currentMicrophoneId, "")
        compare(button.text, "Microphone")
        verify(!KorvantaEngine.microphoneEnabled)
        compare(String(gOkuSettings.value("Korvanta/SelectedMicrophoneId")), "")
        tryCompare(button.menu, "visible", false)

        button.destroy()
        button = makeButton("DeviceMicrophoneButton")
        compare(button.currentMicrophoneId, first.id)
        verify(KorvantaEngine.microphoneEnabled)
        button.destroy()
    }

    function test_savedMicrophoneThatIsGoneFallsBackToTheFirst() {
        gOkuSettings.setValue("Korvanta/SelectedMicrophoneId", "no-such-source")
        const button = makeButton("DeviceMicrophoneButton")
        compare(button.currentMicrophoneId, KorvantaEngine.microphoneListModel.deviceAt(0).id)
        button.destroy()
    }

    function test_systemSoundOffLastsUntilTheNextStart() {
        gOkuSettings.setValue("Korvanta/SelectedAudioOutputDeviceId", "None")
        let button = makeButton("DeviceSoundButton")
        const output = defaultOutput()
        verify(output)
        verify(button.enableButton)
        compare(button.currentAudioOutputDeviceId, output.id)
        verify(KorvantaEngine.systemAudioEnabled)

        mouseClick(button)
        clickMenuEntry(button.menu, "noSystemSound")
        compare(button.currentAudioOutputDeviceId, "")
        verify(!KorvantaEngine.systemAudioEnabled)
        compare(String(gOkuSettings.value("Korvanta/SelectedAudioOutputDeviceId")), "")

        button.destroy()
        button = makeButton("DeviceSoundButton")
        compare(button.currentAudioOutputDeviceId, output.id)
        verify(KorvantaEngine.systemAudioEnabled)
        compare(String(gOkuSettings.value("Korvanta/SelectedAudioOutputDeviceId")), output.id)
        button.destroy()
    }

    // The system sound waits for the screen's permission, unless the desktop asks for the
    // screen at the start itself (Wayland's portal): then "not determined" holds nothing up.
    function test_systemSoundBeforeTheScreenIsGranted_data() {
        return [
            { tag: "asked at the start, not yet", status: 2, asked: true, sound: true },
            { tag: "not determined", status: 2, asked: false, sound: false },
            { tag: "refused in the chooser", status: 1, asked: true, sound: false },
        ]
    }

    function test_systemSoundBeforeTheScreenIsGranted(data) {
        gNativeEvent.screenStatus = data.status
        gNativeEvent.screenAsked = data.asked
        gOkuSettings.setValue("Korvanta/SelectedAudioOutputDeviceId", "None")
        const button = makeButton("DeviceSoundButton")
        const output = defaultOutput()
        verify(output)
        compare(KorvantaEngine.systemAudioEnabled, data.sound)
        compare(button.currentAudioOutputDeviceId, data.sound ? output.id : "")
        let asked = 0
        button.permissionRequired.connect(() => ++asked)
        mouseClick(button)
        clickMenuEntry(button.menu, "outputDevice_" + output.id)
        compare(asked, data.sound ? 0 : 1)
        compare(KorvantaEngine.systemAudioEnabled, data.sound)
        tryCompare(button.menu, "visible", false)
        button.destroy()
        gNativeEvent.screenStatus = 0
        gNativeEvent.screenAsked = false
    }

    function test_choosingAnOutputDevice() {
        const button = makeButton("DeviceSoundButton")
        const output = defaultOutput()
        mouseClick(button)
        clickMenuEntry(button.menu, "outputDevice_" + output.id)
        compare(String(gOkuSettings.value("Korvanta/SelectedAudioOutputDeviceId")), output.id)
        compare(KorvantaEngine.audioSourceMode, KorvantaEngine.AudioSourceMode_Device)
        verify(KorvantaEngine.systemAudioEnabled)
        tryCompare(button.menu, "visible", false)
        button.destroy()
    }

    function test_twoApplicationsFromTheSubmenu() {
        verify(testTones.play(440))
        verify(testTones.play(880))
        const button = makeButton("DeviceSoundButton")
        const apps = KorvantaEngine.audioAppSourceListModel
        mouseClick(button)
        tryVerify(() => { KorvantaEngine.refreshAvailableAudioApps(); return apps.rowCount() >= 2 }, 10000)
        button.updateCounts()
        clickMenuEntry(button.menu, "appsEntry")
        const appMenu = button.appMenu
        tryCompare(appMenu, "opened", true)
        waitForRendering(button.menu.contentItem)
        wait(300)
        testCase.grabImage(button.menu.contentItem).save(screenshotDir + "/sound-menu-apps.png")
        for (const row of [0, 1]) {
            const box = findChild(button.menu.contentItem, "app_" + row)
            verify(box, "app_" + row)
            mouseClick(box)
        }
        compare(apps.selectedSessionIds.length, 2)
        compare(String(gOkuSettings.value("Korvanta/SelectedAudioOutputDeviceId")), "None")
        compare(button.text, "From app audio")
        compare(KorvantaEngine.audioSourceMode, KorvantaEngine.AudioSourceMode_App)
        verify(KorvantaEngine.systemAudioEnabled)
        verify(button.menu.visible)
        verify(findChild(button.menu.contentItem, "appsEntry").customChecked)
        testCase.grabImage(button.menu.contentItem).save(screenshotDir + "/sound-menu.png")
        apps.deselectAll()
        button.menu.hide()
        button.destroy()
        testTones.stopAll()
    }

    function test_cameraPreviewSitsInTheCornerAtAFifth() {
        const component = Qt.createComponent("qrc:/qml/CameraPreviewWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        const preview = component.createObject(null)
        const area = QmlHelper.getWindowScreenAvailableGeometry(preview)
        const side = Math.min(area.width, area.height) * 0.2
        compare(preview.width, side)
        compare(preview.height, side)
        compare(preview.x, area.x + area.width - side)
        compare(preview.y, area.y + area.height - side)
        compare(preview.title, "OkuWindowCamera")
        preview.destroy()
    }

    function test_cameraPreviewSizeCorrection_data() {
        return [
            { tag: "square kept", w: 175, h: 175, ratio: 1, circle: false, ew: 175, eh: 175 },
            { tag: "width follows", w: 300, h: 200, ratio: 1, circle: false, ew: 200, eh: 200 },
            { tag: "width shrinks to the ratio", w: 400, h: 200, ratio: 16 / 9, circle: false, ew: 355, eh: 200 },
            { tag: "height follows", w: 200, h: 300, ratio: 0.5, circle: false, ew: 200, eh: 400 },
            { tag: "smallest", w: 50, h: 50, ratio: 4 / 3, circle: false, ew: 120, eh: 90 },
            { tag: "circle is square", w: 300, h: 200, ratio: 16 / 9, circle: true, ew: 200, eh: 200 },
            { tag: "tall smallest", w: 60, h: 100, ratio: 0.5, circle: false, ew: 120, eh: 240 },
        ]
    }

    function test_cameraPreviewSizeCorrection(data) {
        const preview = Qt.createComponent("qrc:/qml/CameraPreviewWindow.qml").createObject(null)
        preview.aspectRatio = data.ratio
        preview.isCircle = data.circle
        preview.width = data.w
        preview.height = data.h
        preview.updateWHper()
        fuzzyCompare(preview.width, data.ew, 0.01)
        fuzzyCompare(preview.height, data.eh, 0.01)
        preview.destroy()
    }

    function test_cameraChoiceOpensItsPreviewAndSurvivesARestart() {
        gOkuSettings.setValue("Korvanta/SelectedWebcamDeviceId", "")
        let button = makeButton("DeviceCameraButton")
        compare(button.currentWebcamDeviceId, "")
        mouseClick(button)
        clickMenuEntry(button.menu, "camera_lavfi-cam")
        compare(button.currentWebcamDeviceId, "lavfi-cam")
        compare(button.text, "Test Camera")
        verify(button.cameraPreviewWindow)
        const preview = button.cameraPreviewWindow
        tryCompare(preview, "visible", true)
        wait(1500)
        grabImage(preview.contentItem).save(screenshotDir + "/camera-preview.png")
        compare(String(gOkuSettings.value("Korvanta/SelectedWebcamDeviceId")), "lavfi-cam")
        compare(String(gOkuSettings.value("Korvanta/SelectedWebcamDeviceName")), "Test Camera")

        // The same camera again: nothing is closed or reopened.
        mouseClick(button)
        clickMenuEntry(button.menu, "camera_lavfi-cam")
        verify(button.cameraPreviewWindow === preview)

        button.destroy()
        KorvantaEngine.removeAllCameraLayer()
        button = makeButton("DeviceCameraButton")
        compare(button.currentWebcamDeviceId, "lavfi-cam")
        verify(button.cameraPreviewWindow)
        tryCompare(button.cameraPreviewWindow, "visible", true)

        mouseClick(button)
        tryCompare(button.menu, "visible", true)
        waitForRendering(button.menu.contentItem)
        grabImage(button.menu.contentItem).save(screenshotDir + "/camera-menu.png")
        clickMenuEntry(button.menu, "noCamera")
        compare(button.currentWebcamDeviceId, "")
        compare(button.cameraPreviewWindow, null)
        compare(String(gOkuSettings.value("Korvanta/SelectedWebcamDeviceId")), "")
        button.destroy()
    }

    SignalSpy {
        id: blockedSpy
        signalName: "cameraAccessBlocked"
    }

    function test_cameraThatFailsIsDeselected() {
        gOkuSettings.setValue("Korvanta/SelectedWebcamDeviceId", "")
        const button = makeButton("DeviceCameraButton")
        blockedSpy.target = button
        blockedSpy.clear()
        button.choose("broken-cam", "Broken Camera")
        tryCompare(blockedSpy, "count", 1, 10000)
        compare(button.currentWebcamDeviceId, "")
        compare(button.currentWebcamDeviceName, "")
        compare(button.cameraPreviewWindow, null)
        compare(button.previousDeviceId, "")
        compare(String(gOkuSettings.value("Korvanta/SelectedWebcamDeviceId")), "")
        button.destroy()
    }
}
