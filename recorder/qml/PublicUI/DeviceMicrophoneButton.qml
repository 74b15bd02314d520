import QtQuick
import KorvantaEngine 1.0
import KorvantaUtilsUI
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The microphone choice; switching it off lasts until the next start.
DeviceIconButton {
    id: microphoneButton

    property string currentMicrophoneId: ""
    property string currentMicrophoneName: ""
    readonly property string settingsKey: "Korvanta/SelectedMicrophoneId"
    readonly property var microphones: KorvantaEngine.microphoneListModel
    property alias menu: microphoneMenu
    // The saved choice is applied again to each list that arrives, until one holds a device or
    // the user has chosen.
    property bool savedChoicePending: false

    signal permissionRequired()

    iconFontText: currentMicrophoneId === "" ? "\ue63f" : "\ue60d"
    text: currentMicrophoneName !== "" ? currentMicrophoneName
                                       : qsTranslate("QObject", "Microphone")
    enableButton: true

    function hasMicrophonePermission() {
        return typeof gNativeEvent === "undefined" || !gNativeEvent
                || gNativeEvent.getMicrophonePermissionStatus() === 0
    }

    function choose(deviceId, deviceName) {
        currentMicrophoneId = deviceId
        currentMicrophoneName = deviceName
        KorvantaEngine.microphoneEnabled = true
        microphones.selectDeviceById(deviceId)
        gOkuSettings.setValue(settingsKey, deviceId)
    }

    function clearChoice() {
        currentMicrophoneId = ""
        currentMicrophoneName = ""
        KorvantaEngine.microphoneEnabled = false
    }

    function selectFirstMicrophoneIfAny() {
        const first = microphones && microphones.rowCount() > 0 ? microphones.deviceAt(0) : null
        if (!first) {
            clearChoice()
            return
        }
        choose(first.id, first.name)
    }

    function findMicrophone(deviceId) {
        for (let i = 0; i < microphones.rowCount(); ++i) {
            const device = microphones.deviceAt(i)
            if (device && device.id === deviceId)
                return device
        }
        return null
    }

    function applySavedChoice() {
        KorvantaEngine.microphoneEnabled = false
        const saved = String(gOkuSettings.value(settingsKey, ""))
        if (!hasMicrophonePermission()) {
            clearChoice()
            return
        }
        Qt.callLater(() => {
            const device = saved !== "" ? findMicrophone(saved) : null
            if (device) {
                currentMicrophoneId = device.id
                currentMicrophoneName = device.name
                KorvantaEngine.microphoneEnabled = true
                microphones.selectDeviceById(device.id)
            } else {
                selectFirstMicrophoneIfAny()
            }
        })
    }

    function selectMicrophone(deviceId, deviceName) {
        savedChoicePending = false
        microphoneMenu.hide()
        if (!hasMicrophonePermission()) {
            permissionRequired()
            return
        }
        choose(deviceId, deviceName)
    }

    function recordNoMicrophone() {
        savedChoicePending = false
        gOkuSettings.setValue(settingsKey, "")
        clearChoice()
        microphoneMenu.hide()
    }

    onClicked: {
        try {
            InfoRecord.home("Click_Microphone")
        } catch (e) {
        }
        KorvantaEngine.refreshAvailableMicrophones()
        microphoneMenu.showBelow(microphoneButton)
    }

    Component.onCompleted: {
        savedChoicePending = true
        KorvantaEngine.refreshAvailableMicrophones()
        applySavedChoice()
    }

    // A refill selects the default device again: the choice shown here is selected anew.
    Connections {
        target: microphoneButton.microphones
        function onRefilled() {
            if (microphoneButton.savedChoicePending) {
                microphoneButton.savedChoicePending = microphoneButton.microphones.rowCount() === 0
                microphoneButton.applySavedChoice()
            } else if (microphoneButton.currentMicrophoneId !== "") {
                microphoneButton.microphones.selectDeviceById(microphoneButton.currentMicrophoneId)
            }
        }
    }

    OkuWindowMenu {
        id: microphoneMenu
        objectName: "microphoneMenu"

        MenuEntries {
            model: microphoneButton.microphones
            delegate: OkuMenuItem {
                width: Math.max(implicitWidth, parent ? parent.width : 0)
                required property string deviceId
                required property string deviceName
                objectName: "microphone_" + deviceId
                text: deviceName
                checkable: false
                leftCheckedIconVisible: true
                customChecked: microphoneButton.currentMicrophoneId === deviceId
                onClicked: microphoneButton.selectMicrophone(deviceId, deviceName)
            }
        }
        OkuMenuItem {
            objectName: "noMicrophone"
            text: qsTranslate("QObject", "Don't record Microphone")
            checkable: false
            leftCheckedIconVisible: true
            customChecked: !KorvantaEngine.microphoneEnabled
            onClicked: microphoneButton.recordNoMicrophone()
        }
    }
}
