import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import KorvantaEngine 1.0
import KorvantaUtilsUI
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The system-sound choice: an output device, the sound of chosen applications, or none.
DeviceIconButton {
    id: soundButton

    property string currentAudioOutputDeviceId: ""
    property string currentAudioOutputDeviceName: ""
    readonly property string settingsKey: "Korvanta/SelectedAudioOutputDeviceId"
    readonly property var outputDevices: KorvantaEngine.audioOutputDeviceListModel
    readonly property var appSources: KorvantaEngine.audioAppSourceListModel
    property int outputDeviceCount: 0
    property int appCount: 0
    property alias menu: soundMenu
    property alias appMenu: appMenu
    // The saved choice is applied again to each list that arrives, until one holds a device or
    // the user has chosen.
    property bool savedChoicePending: false

    signal permissionRequired()

    iconFontText: KorvantaEngine.systemAudioEnabled ? "\ue60c" : "\ue640"
    text: currentAudioOutputDeviceName !== "" ? currentAudioOutputDeviceName
                                              : qsTranslate("QObject", "System Sound")
    enableButton: outputDeviceCount > 0

    function updateCounts() {
        outputDeviceCount = outputDevices ? outputDevices.rowCount() : 0
        appCount = appSources ? appSources.rowCount() : 0
    }

    // Where the desktop asks which screen to share at the start, "not determined" before the
    // first recording keeps no sound from it.
    function hasScreenPermission() {
        if (typeof gNativeEvent === "undefined" || !gNativeEvent)
            return true
        const status = gNativeEvent.getScreenPermissionStatus()
        return status === 0 || (status === 2 && gNativeEvent.screenAskedAtStart())
    }

    function chooseDevice(device) {
        currentAudioOutputDeviceId = device ? device.id : ""
        currentAudioOutputDeviceName = device ? device.name : ""
        KorvantaEngine.systemAudioEnabled = device !== null
    }

    function findDevice(predicate) {
        for (let i = 0; i < outputDeviceCount; ++i) {
            const device = outputDevices.deviceAt(i)
            if (device && predicate(device))
                return device
        }
        return null
    }

    function applySavedChoice() {
        updateCounts()
        const saved = String(gOkuSettings.value(settingsKey, "None"))
        if (!hasScreenPermission()) {
            chooseDevice(null)
            return
        }
        if (saved === "None") {
            const fallback = findDevice(d => d.isDefault)
            if (fallback)
                chooseDevice(fallback)
            return
        }
        Qt.callLater(() => {
            updateCounts()
            if (saved !== "") {
                chooseDevice(findDevice(d => d.id === saved) || findDevice(d => d.isDefault))
                return
            }
            // Switching the system sound off lasts until the next start.
            const device = findDevice(d => d.isDefault) || findDevice(() => true)
            chooseDevice(device)
            if (device)
                gOkuSettings.setValue(settingsKey, device.id)
        })
    }

    function selectOutputDevice(deviceId, deviceName) {
        savedChoicePending = false
        if (!hasScreenPermission()) {
            soundMenu.hide()
            permissionRequired()
            return
        }
        appSources.deselectAll()
        KorvantaEngine.systemAudioEnabled = true
        KorvantaEngine.audioSourceMode = KorvantaEngine.AudioSourceMode_Device
        currentAudioOutputDeviceId = deviceId
        currentAudioOutputDeviceName = deviceName
        gOkuSettings.setValue(settingsKey, deviceId)
        soundMenu.hide()
    }

    function toggleApp(row, selected) {
        savedChoicePending = false
        if (!hasScreenPermission()) {
            soundMenu.hide()
            permissionRequired()
            return
        }
        currentAudioOutputDeviceId = "None"
        currentAudioOutputDeviceName = qsTranslate("QObject", "From app audio")
        KorvantaEngine.audioSourceMode = KorvantaEngine.AudioSourceMode_App
        KorvantaEngine.systemAudioEnabled = true
        appSources.setSelected(row, !selected)
        gOkuSettings.setValue(settingsKey, "None")
    }

    function recordNoSystemSound() {
        savedChoicePending = false
        appSources.deselectAll()
        currentAudioOutputDeviceId = ""
        currentAudioOutputDeviceName = ""
        KorvantaEngine.systemAudioEnabled = false
        gOkuSettings.setValue(settingsKey, "")
        soundMenu.hide()
    }

    onClicked: {
        if (!enableButton)
            return
        try {
            InfoRecord.home("Click_SystemAudio")
        } catch (e) {
        }
        KorvantaEngine.refreshAvailableAudioOutputDevices()
        KorvantaEngine.refreshAvailableAudioApps()
        updateCounts()
        soundMenu.showBelow(soundButton)
    }

    Component.onCompleted: {
        savedChoicePending = true
        KorvantaEngine.refreshAvailableAudioOutputDevices()
        applySavedChoice()
    }

    Connections {
        target: soundButton.outputDevices
        function onRowsInserted() { soundButton.updateCounts() }
        function onRowsRemoved() { soundButton.updateCounts() }
        function onModelReset() { soundButton.updateCounts() }
        function onRefilled() {
            if (!soundButton.savedChoicePending)
                return
            soundButton.savedChoicePending = soundButton.outputDevices.rowCount() === 0
            soundButton.applySavedChoice()
        }
    }
    Connections {
        target: soundButton.appSources
        function onRowsInserted() { soundButton.updateCounts() }
        function onRowsRemoved() { soundButton.updateCounts() }
        function onModelReset() { soundButton.updateCounts() }
    }

    OkuWindowMenu {
        id: soundMenu
        objectName: "soundMenu"
        addSize: Qt.size(appMenu.width, Math.max(0, appMenu.height - 64))
        onVisibleChanged: if (!visible) appMenu.close()

        MenuEntries {
            model: soundButton.outputDevices
            delegate: OkuMenuItem {
                width: Math.max(implicitWidth, parent ? parent.width : 0)
                required property string deviceId
                required property string deviceName
                objectName: "outputDevice_" + deviceId
                text: deviceName
                checkable: false
                leftCheckedIconVisible: true
                customChecked: soundButton.currentAudioOutputDeviceId === deviceId
                onClicked: soundButton.selectOutputDevice(deviceId, deviceName)
            }
        }
        OkuMenuItem {
            id: appsEntry
            objectName: "appsEntry"
            text: qsTranslate("QObject", "Select apps to record audio")
            visible: soundButton.appCount > 0
            checkable: false
            leftCheckedIconVisible: true
            enabledSubMenu: true
            customChecked: soundButton.appSources && soundButton.appSources.selectedSessionIds.length > 0
            onClicked: appMenu.openNextTo(appsEntry)
        }
        OkuMenuItem {
            objectName: "noSystemSound"
            text: qsTranslate("QObject", "Don't record System Sound")
            checkable: false
            leftCheckedIconVisible: true
            customChecked: !KorvantaEngine.systemAudioEnabled
            onClicked: soundButton.recordNoSystemSound()
        }

        OkuMenu {
            id: appMenu
            objectName: "appMenu"
            closePolicy: Popup.NoAutoClose

            function openNextTo(item) {
                const p = item.mapToItem(appMenu.parent, item.width + 10, 0)
                x = p.x
                y = p.y
                open()
            }

            MenuEntries {
                model: soundButton.appSources
                delegate: OkuCheckBox {
                    required property int index
                    required property string displayName
                    required property bool isSelected
                    objectName: "app_" + index
                    text: displayName
                    checked: isSelected
                    onClicked: soundButton.toggleApp(index, isSelected)
                }
            }
        }
    }
}
