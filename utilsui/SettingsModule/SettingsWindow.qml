import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// The shared settings in three pages; every control writes its setting at once, and changes
// made by the other program show here while the window is open.
OkuWindow {
    id: window

    required property QtObject okuSettings

    title: qsTranslate("QObject", "Settings")
    modality: Qt.ApplicationModal
    flags: Qt.Tool | Qt.FramelessWindowHint
    lightStyle: true
    radius: 20
    width: 700 + 2 * margins
    height: 469 + 2 * margins

    Item {
        anchors.fill: parent
        anchors.margins: window.margins

        SubWindowTitleBar {
            id: titleBar
            title: qsTranslate("QObject", "Setting")
            buttonsLeftMargin: 24
            onCloseClicked: window.close()
        }

        SettingsTabBar {
            id: tabs
            objectName: "tabBar"
            anchors.top: titleBar.bottom
            anchors.topMargin: 32
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            model: [qsTranslate("QObject", "General Settings"), qsTranslate("QObject", "Recording Settings"),
                    qsTranslate("QObject", "Export Settings")]
        }

        StackLayout {
            objectName: "pages"
            anchors.top: tabs.bottom
            anchors.topMargin: 12
            anchors.left: tabs.left
            anchors.right: tabs.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 32
            currentIndex: tabs.currentIndex

            GeneralSettingsPage {
                objectName: "generalPage"
                okuSettings: window.okuSettings
            }
            RecordingSettingsPage {
                objectName: "recordingPage"
                okuSettings: window.okuSettings
            }
            ExportSettingsPage {
                objectName: "exportPage"
                okuSettings: window.okuSettings
            }
        }
    }
}
