import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import KorvantaUtilsUI

// The title bar of the frameless main window: moves it, carries the window buttons and the
// product name, and at the right the button to the settings, history and about entries.
Item {
    id: header

    property alias moveTargetWindow: moveArea.dragTarget

    SystemMoveMouseArea {
        id: moveArea
        anchors.fill: parent
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 8

        MacSystemBtns {
            id: windowButtons
            objectName: "windowButtons"
            Layout.alignment: Qt.AlignVCenter
            isShowMinimizeBtn: true
            isShowMaximizeBtn: true
            isMaximizeState: mainWindow.visibility === Window.Maximized
            onCloseClicked: Qt.quit()
            onMinimizeClicked: mainWindow.showMinimized()
            onMaximizeClicked: header.toggleMaximized()
            onRestoreClicked: header.toggleMaximized()
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            OkuText {
                anchors.centerIn: parent
                text: qsTr("Korvanta")
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
        }
        OkuFontButton {
            id: entriesButton
            objectName: "entriesButton"
            Layout.alignment: Qt.AlignVCenter
            fontText: "\ue60a"
            fontSize: 18
            onClicked: mainWindow.openSystemMenu(entriesButton)
        }
    }

    function toggleMaximized() {
        if (mainWindow.visibility === Window.Maximized)
            mainWindow.showNormal()
        else
            mainWindow.showMaximized()
    }
}
