import QtQuick
import KorvantaEngine 1.0
import KorvantaUtilsUI
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The camera choice: opens the camera layer and a floating live preview of it. The choice,
// none included, survives restarts.
DeviceIconButton {
    id: cameraButton

    property string currentWebcamDeviceId: ""
    property string currentWebcamDeviceName: ""
    property string previousDeviceId: ""
    property var cameraPreviewWindow: null
    readonly property var cameras: KorvantaEngine.cameraListModel
    property alias menu: cameraMenu
    // The saved choice is applied again to each list that arrives, until one holds a device or
    // the user has chosen.
    property bool savedChoicePending: false

    signal cameraAccessBlocked()

    iconFontText: currentWebcamDeviceId === "" ? "\ue63e" : "\ue60b"
    text: currentWebcamDeviceName !== "" ? currentWebcamDeviceName
                                         : qsTranslate("QObject", "Camera")
    enableButton: true

    function closePreview() {
        if (cameraPreviewWindow) {
            cameraPreviewWindow.close()
            cameraPreviewWindow.destroy()
            cameraPreviewWindow = null
        }
    }

    function openPreview() {
        if (!cameraPreviewWindow) {
            const component = Qt.createComponent("qrc:/qml/CameraPreviewWindow.qml")
            if (component.status !== Component.Ready) {
                console.warn("[QML] camera preview:", component.errorString())
                return
            }
            cameraPreviewWindow = component.createObject(cameraButton)
        }
        cameraPreviewWindow.show()
        cameraPreviewWindow.raise()
        cameraPreviewWindow.requestActivate()
    }

    function choose(deviceId, deviceName) {
        savedChoicePending = false
        currentWebcamDeviceName = deviceName
        currentWebcamDeviceId = deviceId
        cameraMenu.hide()
    }

    function applySavedChoice() {
        const savedId = String(gOkuSettings.value("Korvanta/SelectedWebcamDeviceId", ""))
        if (savedId === "")
            return
        Qt.callLater(() => {
            for (let i = 0; i < cameras.rowCount(); ++i) {
                const camera = cameras.deviceAt(i)
                if (camera && camera.deviceId === savedId) {
                    currentWebcamDeviceName = camera.displayName
                    currentWebcamDeviceId = camera.deviceId
                    return
                }
            }
            currentWebcamDeviceName = ""
            currentWebcamDeviceId = ""
        })
    }

    onCurrentWebcamDeviceIdChanged: {
        gOkuSettings.setValue("Korvanta/SelectedWebcamDeviceId", currentWebcamDeviceId)
        gOkuSettings.setValue("Korvanta/SelectedWebcamDeviceName", currentWebcamDeviceName)
        if (currentWebcamDeviceId === previousDeviceId)
            return
        previousDeviceId = currentWebcamDeviceId
        KorvantaEngine.removeAllCameraLayer()
        if (currentWebcamDeviceId === "") {
            closePreview()
            return
        }
        openPreview()
        const failedId = currentWebcamDeviceId
        KorvantaEngine.addCameraLayer(currentWebcamDeviceId, currentWebcamDeviceName, () => {}, message => {
            console.warn("[QML] camera failed to start:", failedId, message)
            if (currentWebcamDeviceId !== failedId)
                return
            closePreview()
            currentWebcamDeviceName = ""
            currentWebcamDeviceId = ""
            previousDeviceId = ""
            cameraAccessBlocked()
        })
    }

    onClicked: {
        try {
            InfoRecord.home("Click_Camera")
        } catch (e) {
        }
        KorvantaEngine.refreshAvailableCameras()
        cameraMenu.showBelow(cameraButton)
    }

    Component.onCompleted: {
        savedChoicePending = true
        KorvantaEngine.refreshAvailableCameras()
        applySavedChoice()
    }

    Connections {
        target: cameraButton.cameras
        function onRefilled() {
            if (!cameraButton.savedChoicePending)
                return
            cameraButton.savedChoicePending = cameraButton.cameras.rowCount() === 0
            cameraButton.applySavedChoice()
        }
    }

    OkuWindowMenu {
        id: cameraMenu
        objectName: "cameraMenu"

        MenuEntries {
            model: cameraButton.cameras
            delegate: OkuMenuItem {
                width: Math.max(implicitWidth, parent ? parent.width : 0)
                required property string cameraDeviceId
                required property string cameraDisplayName
                objectName: "camera_" + cameraDeviceId
                text: cameraDisplayName
                checkable: false
                leftCheckedIconVisible: true
                customChecked: cameraButton.currentWebcamDeviceId === cameraDeviceId
                onClicked: cameraButton.choose(cameraDeviceId, cameraDisplayName)
            }
        }
        OkuMenuItem {
            objectName: "noCamera"
            text: qsTranslate("QObject", "Don't record Camera")
            checkable: false
            leftCheckedIconVisible: true
            customChecked: cameraButton.currentWebcamDeviceId === ""
            onClicked: cameraButton.choose("", "")
        }
    }
}
