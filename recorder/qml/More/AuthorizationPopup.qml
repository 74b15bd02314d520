import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QtQuick.Templates as T
import KorvantaUtilsUI

// The permission guide: the four permissions with their state and a way to each missing one;
// when a permission the user worked on has been granted, closing asks for a restart so that
// the running instance gets it.
OkuWindow {
    id: authWindow

    readonly property int kAuthorized: 0
    readonly property int kDenied: 1
    property int micStatus: 2
    property int camStatus: 2
    property int scnStatus: 2
    property int accStatus: 2
    // The accessibility row is about reading clicks from the input devices (a Wayland desktop).
    property bool clicksFromInputDevices: false
    // The desktop asks which screen to share when a recording starts (a Wayland desktop).
    property bool screenAskedAtStart: false
    property int clickedMask: 0
    property alias restartQuestion: restartBox

    lightStyle: true
    backgroundColor: OkuTheme.popupBackgroundColor
    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.NonModal
    width: 700 + 2 * margins
    height: 580 + 2 * margins
    title: qsTranslate("QObject", "Recording Permissions Disabled")

    function open() {
        updateStatus()
        show()
        requestActivate()
    }

    function updateStatus() {
        micStatus = gNativeEvent.getMicrophonePermissionStatus()
        camStatus = gNativeEvent.getCameraPermissionStatus()
        scnStatus = gNativeEvent.getScreenPermissionStatus()
        accStatus = gNativeEvent.getAccessibilityPermissionStatus()
        clicksFromInputDevices = gNativeEvent.clicksFromInputDevices()
        screenAskedAtStart = gNativeEvent.screenAskedAtStart()
    }

    function needsRestart() {
        updateStatus()
        const statuses = [micStatus, camStatus, scnStatus, accStatus]
        for (let bit = 0; bit < 4; ++bit) {
            if ((clickedMask & (1 << bit)) && statuses[bit] === kAuthorized)
                return true
        }
        return false
    }

    function closeWindow() {
        if (needsRestart())
            restartBox.open()
        else
            authWindow.close()
    }

    function requestPermission(bit) {
        clickedMask |= (1 << bit)
        if (bit === 0)
            gNativeEvent.authMicrophone()
        else if (bit === 1)
            gNativeEvent.authCamera()
        else if (bit === 2)
            gNativeEvent.authScreen()
        else
            gNativeEvent.authAccessibility()
        pollTimer.restart()
    }

    Connections {
        target: typeof gNativeEvent !== "undefined" ? gNativeEvent : null
        function onPermissionStatusChanged() { Qt.callLater(authWindow.updateStatus) }
    }

    Timer {
        id: pollTimer
        interval: 800
        repeat: true
        running: authWindow.visible
        onTriggered: Qt.callLater(authWindow.updateStatus)
    }

    component PermissionRow: RowLayout {
        id: row
        property string glyph
        property int glyphSize: 36
        property string label
        property int status: 2
        property bool alwaysSettings: false
        // False where nothing can be asked for before the desktop asks itself.
        property bool actionOffered: true
        signal requested()

        Layout.fillWidth: true
        Layout.preferredHeight: 36
        spacing: 12

        OkuFontText {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            text: row.glyph
            font.pixelSize: row.glyphSize
            color: OkuTheme.popupTextColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        OkuText {
            objectName: "label"
            Layout.fillWidth: true
            text: row.label
            font.pixelSize: 14
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
            color: OkuTheme.popupTextColor
        }
        OkuButton {
            objectName: "actionButton"
            visible: row.status !== 0 && row.actionOffered
            state: "Confirm"
            Layout.preferredHeight: 32
            text: row.alwaysSettings || row.status === 1 ? qsTranslate("QObject", "Open Settings") : qsTranslate("QObject", "Grant Access")
            onClicked: row.requested()
        }
        OkuFontText {
            objectName: "grantedMark"
            visible: row.status === 0
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            text: "\ue63c"
            font.pixelSize: 30
            color: OkuTheme.greenColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Item {
        id: titleBar
        x: authWindow.margins
        y: authWindow.margins
        width: authWindow.width - 2 * authWindow.margins
        height: 44
        SystemMoveMouseArea {
            anchors.fill: parent
        }
        MacSystemBtns {
            objectName: "windowButtons"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            onCloseClicked: authWindow.closeWindow()
        }
    }

    ColumnLayout {
        anchors.top: titleBar.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: authWindow.margins + 48
        anchors.rightMargin: authWindow.margins + 48
        anchors.bottomMargin: authWindow.margins + 32
        spacing: 20

        OkuText {
            Layout.fillWidth: true
            text: qsTranslate("QObject", "Recording Permissions Disabled")
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: OkuTheme.popupTextColor
            wrapMode: Text.WordWrap
        }
        OkuText {
            Layout.fillWidth: true
            text: qsTranslate("QObject", "Due to the privacy policy of Linux, these permissions are required for Korvanta to work properly.")
            font.pixelSize: 14
            color: OkuTheme.popupSubTextColor
            wrapMode: Text.WordWrap
        }
        OkuText {
            Layout.fillWidth: true
            text: qsTranslate("QObject", "If screen recording still fails after enabling the toggle, make sure the permission is granted to the current running app instance. Switching launch method or build output path may require granting permission again.")
            font.pixelSize: 13
            color: OkuTheme.popupSubTextColor
            wrapMode: Text.WordWrap
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: OkuTheme.popupSplitLineColor
        }
        PermissionRow {
            objectName: "microphoneRow"
            glyph: "\ue60d"
            label: qsTranslate("QObject", "Allow Korvanta to access the microphone")
            status: authWindow.micStatus
            onRequested: authWindow.requestPermission(0)
        }
        PermissionRow {
            objectName: "cameraRow"
            glyph: "\ue60b"
            label: qsTranslate("QObject", "Allow Korvanta to access the camera")
            status: authWindow.camStatus
            onRequested: authWindow.requestPermission(1)
        }
        PermissionRow {
            objectName: "screenRow"
            glyph: "\ue60c"
            glyphSize: 34
            label: qsTranslate("QObject", "Allow Korvanta to access screen recording and system audio")
            status: authWindow.scnStatus
            alwaysSettings: !authWindow.screenAskedAtStart
            actionOffered: !(authWindow.screenAskedAtStart && authWindow.scnStatus === 2)
            onRequested: authWindow.requestPermission(2)
        }
        OkuText {
            objectName: "screenNote"
            visible: authWindow.screenAskedAtStart && authWindow.scnStatus !== authWindow.kAuthorized
            Layout.fillWidth: true
            Layout.leftMargin: 48
            text: authWindow.scnStatus === authWindow.kDenied
                  ? qsTranslate("QObject", "Sharing the screen was refused in the desktop's window. \"Grant Access\" lets the next recording ask again.")
                  : qsTranslate("QObject", "The desktop asks which screen to share when the first recording starts.")
            font.pixelSize: 13
            color: OkuTheme.popupSubTextColor
            wrapMode: Text.WordWrap
        }
        PermissionRow {
            objectName: "accessibilityRow"
            glyph: "\ue642"
            glyphSize: 32
            label: authWindow.clicksFromInputDevices
                   ? qsTranslate("QObject", "Allow Korvanta to read mouse clicks during recording, for zoom steps")
                   : qsTranslate("QObject", "Allow Korvanta to capture shortcut key clicks during recording")
            status: authWindow.accStatus
            onRequested: authWindow.requestPermission(3)
        }
        OkuText {
            objectName: "accessibilityNote"
            visible: authWindow.clicksFromInputDevices && authWindow.accStatus !== authWindow.kAuthorized
            Layout.fillWidth: true
            Layout.leftMargin: 48
            text: qsTranslate("QObject", "Clicks come from the computer's input devices: add yourself to the \"input\" group (sudo usermod -aG input $USER), then log out and in again. Without it, only clicks in X11 windows make zoom steps.")
            font.pixelSize: 13
            color: OkuTheme.popupSubTextColor
            wrapMode: Text.WordWrap
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        OkuButton {
            objectName: "okButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 120
            Layout.preferredHeight: 32
            state: "Confirm"
            text: qsTranslate("QObject", "OK")
            onClicked: authWindow.closeWindow()
        }
    }

    OkuMessageBoxPopup {
        id: restartBox
        objectName: "restartQuestion"
        messageText: qsTranslate("QObject", "Restart Korvanta")
        subMessageText: qsTranslate("QObject", "Please restart Korvanta to apply permissions to the current running app instance.")
        acceptText: qsTranslate("QObject", "Restart")
        cancelText: qsTranslate("QObject", "Later")
        onAccepted: {
            authWindow.close()
            gNativeEvent.restartApp()
        }
        onRejected: authWindow.close()
        // The dimming lies over the guide's panel, not over the transparent margin around it.
        T.Overlay.modal: Item {
            OkuOverlayRect {
                anchors.fill: parent
                anchors.margins: authWindow.margins
                radius: authWindow.radius
            }
        }
    }
}
