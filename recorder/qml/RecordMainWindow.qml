import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import KorvantaEngine 1.0
import KorvantaUtilsUI
import korvanta_core
import "./PublicUI"
import "InfoEvent/InfoRecord.js" as InfoRecord

// The start panel: the header, the three recording modes and the device row. Every mode needs
// all four permissions first (accessibility not where it only reads clicks, the screen not
// before the desktop asked for it where it asks at the start itself).
MainWindow {
    id: recordMainWindow

    signal selectRecordType(var recordType)
    signal permissionRequired()
    // The stop while a recording runs without its bar.
    signal stopRequested()

    property alias currentWebcamDeviceId: cameraButton.currentWebcamDeviceId
    property alias settingsMenu: settingsMenu
    // The menu bar's entries (MacSystemMenu), shown under the two check items when set.
    property QtObject systemMenu: null
    // A recording runs with its bar hidden (it would have been in the picture): the panel
    // shows its time and its stop in place of the modes.
    property bool recordingWithoutBar: false
    readonly property ScreenSharing screenSharing: KorvantaEngine.screenSharing

    function checkPermissionsBeforeRecord() {
        if (typeof gNativeEvent === "undefined" || !gNativeEvent)
            return true
        // The bridge knows which permissions a recording needs here.
        if (gNativeEvent.needAuthPermission()) {
            permissionRequired()
            return false
        }
        prewarmScreenPermission()
        return true
    }

    function prewarmScreenPermission() {
        if (typeof gNativeEvent === "undefined" || !gNativeEvent)
            return
        try {
            gNativeEvent.prewarmScreenCapture()
        } catch (e) {
            console.log("[QML] prewarmScreenCapture 调用失败: " + e)
        }
    }

    function chooseRecordType(mode, recordType) {
        if (!checkPermissionsBeforeRecord())
            return
        try {
            InfoRecord.selectRecordMode(mode)
        } catch (e) {
        }
        selectRecordType(recordType)
    }

    Item {
        id: container
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.topMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 40

        Rectangle {
            id: shadowSource
            anchors.fill: parent
            anchors.margins: 2
            radius: 10
            color: "black"
            visible: false
        }
        DropShadow {
            objectName: "panelShadow"
            anchors.fill: shadowSource
            source: shadowSource
            color: Qt.rgba(0, 0, 0, 0.55)
            radius: 14
            samples: 29
            transparentBorder: true
        }

        Rectangle {
            id: panel
            objectName: "panel"
            anchors.fill: parent
            radius: 8
            color: OkuTheme.popupBackgroundColor
            border.width: 1
            border.color: OkuTheme.popupSplitLineColor

            RecordMainHeader {
                id: header
                objectName: "header"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                height: 48
                moveTargetWindow: recordMainWindow
            }

            Row {
                id: recordTypeRow
                anchors.top: header.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                visible: !recordMainWindow.recordingWithoutBar

                RecordTypeButton {
                    objectName: "displayButton"
                    width: 86
                    height: 68
                    text: qsTranslate("QObject", "Display")
                    iconSource: "qrc:/images/main/home-display.svg"
                    onClicked: recordMainWindow.chooseRecordType("Display", "Screen")
                }
                RecordTypeButton {
                    objectName: "customButton"
                    width: 86
                    height: 68
                    text: qsTranslate("QObject", "Custom")
                    iconSource: "qrc:/images/main/home-custom.svg"
                    onClicked: recordMainWindow.chooseRecordType("Custom", "Custom")
                }
                RecordTypeButton {
                    objectName: "windowButton"
                    width: 86
                    height: 68
                    text: qsTranslate("QObject", "Window")
                    iconSource: "qrc:/images/main/home-window.svg"
                    offered: recordMainWindow.screenSharing.windowPicking !== ScreenSharing.WindowPicking_Unavailable
                    toolTipText: recordMainWindow.screenSharing.windowPicking === ScreenSharing.WindowPicking_Listed
                                 ? "" : recordMainWindow.screenSharing.windowPickingNote
                    onClicked: recordMainWindow.chooseRecordType("Window", "Window")
                }
            }

            Row {
                id: stopRow
                objectName: "stopRow"
                anchors.top: header.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                height: 68
                spacing: 24
                visible: recordMainWindow.recordingWithoutBar

                OkuText {
                    objectName: "recordingTime"
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 18
                    text: KorvantaEngine.recordDurationString
                    font.bold: true
                    font.pixelSize: 17
                    color: OkuTheme.popupTextColor
                    Rectangle {
                        x: 2
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: OkuTheme.redColor
                    }
                }
                OkuButton {
                    objectName: "stopRecordingButton"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 36
                    state: "Confirm"
                    text: qsTranslate("QObject", "Stop Recording")
                    onClicked: recordMainWindow.stopRequested()
                }
            }

            Rectangle {
                anchors.top: recordTypeRow.bottom
                anchors.topMargin: 5
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                height: 1
                color: OkuTheme.popupSplitLineColor
            }

            RowLayout {
                id: deviceRow
                enabled: !recordMainWindow.recordingWithoutBar
                anchors.top: recordTypeRow.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                height: 68
                spacing: 10

                DeviceCameraButton {
                    id: cameraButton
                    objectName: "cameraButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 120
                    Layout.preferredHeight: 68
                    onCameraAccessBlocked: recordMainWindow.permissionRequired()
                }
                DeviceMicrophoneButton {
                    id: microphoneButton
                    objectName: "microphoneButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 120
                    Layout.preferredHeight: 68
                    onPermissionRequired: recordMainWindow.permissionRequired()
                }
                DeviceSoundButton {
                    id: soundButton
                    objectName: "soundButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 120
                    Layout.preferredHeight: 68
                    onPermissionRequired: recordMainWindow.permissionRequired()
                }
                IconTipButton {
                    id: settingsButton
                    objectName: "settingsButton"
                    Layout.preferredWidth: 48
                    Layout.fillHeight: true
                    toolTipText: qsTranslate("QObject", "Settings")
                    fontText: "\ue60a"
                    fontSize: 32
                    addMargins: true
                    color: button.down || button.hovered ? "#000000" : "#333333"
                    backgroundColor: button.down ? "#22000000" : (button.hovered ? "#14000000" : "transparent")
                    onClicked: {
                        try {
                            InfoRecord.clickSet()
                        } catch (e) {
                        }
                        settingsMenu.languagesOpen = false
                        settingsMenu.showTargBottom(settingsButton)
                    }
                }
            }
        }
    }

    // The two check items, then the menu bar's entries when the root gives its MacSystemMenu.
    MacSystemEntriesMenu {
        id: settingsMenu
        objectName: "settingsMenu"
        systemMenu: recordMainWindow.systemMenu

        leadingRows: [
            OkuMenuItem {
                objectName: "hideDesktopIconsItem"
                Layout.fillWidth: true
                text: qsTranslate("QObject", "Hide desktop icons during recording")
                checkable: false
                leftCheckedIconVisible: true
                customChecked: gOkuSettings.hideDesktopIcons
                onHoveredChanged: if (hovered) settingsMenu.languagesOpen = false
                onClicked: gOkuSettings.hideDesktopIcons = !gOkuSettings.hideDesktopIcons
            },
            OkuMenuItem {
                objectName: "hideTaskbarItem"
                Layout.fillWidth: true
                text: qsTranslate("QObject", "Hide taskbar during recording")
                checkable: false
                leftCheckedIconVisible: true
                customChecked: gOkuSettings.hideTaskbar
                onHoveredChanged: if (hovered) settingsMenu.languagesOpen = false
                onClicked: gOkuSettings.hideTaskbar = !gOkuSettings.hideTaskbar
            },
            // Where the recording has Korvanta's own windows in it (the bar among them).
            OkuMenuItem {
                objectName: "hideBarInVideoItem"
                visible: recordMainWindow.screenSharing.ownWindowsRecorded
                Layout.fillWidth: true
                text: qsTranslate("QObject", "Hide the recording bar when it would be recorded")
                checkable: false
                leftCheckedIconVisible: true
                customChecked: gOkuSettings.hideBarInVideo
                onHoveredChanged: if (hovered) settingsMenu.languagesOpen = false
                onClicked: gOkuSettings.hideBarInVideo = !gOkuSettings.hideBarInVideo
            },
            // The desktop's chooser keeps what it was told: these make the next recording ask.
            OkuMenuItem {
                objectName: "chooseScreenAgainItem"
                visible: recordMainWindow.screenSharing.choosesOnDesktop
                Layout.fillWidth: true
                text: qsTranslate("QObject", "Choose the shared screen again")
                checkable: false
                leftCheckedIconVisible: true
                onHoveredChanged: if (hovered) settingsMenu.languagesOpen = false
                onClicked: {
                    recordMainWindow.screenSharing.forgetDisplayChoices()
                    settingsMenu.close()
                }
            },
            OkuMenuItem {
                objectName: "chooseWindowAgainItem"
                visible: recordMainWindow.screenSharing.choosesOnDesktop
                         && recordMainWindow.screenSharing.windowPicking === ScreenSharing.WindowPicking_DesktopChooser
                Layout.fillWidth: true
                text: qsTranslate("QObject", "Choose the shared window again")
                checkable: false
                leftCheckedIconVisible: true
                onHoveredChanged: if (hovered) settingsMenu.languagesOpen = false
                onClicked: {
                    recordMainWindow.screenSharing.forgetWindowChoice()
                    settingsMenu.close()
                }
            }
        ]
    }
}
