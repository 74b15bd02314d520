import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// A dialog with a title bar that drags it, a title, a close button, a content area and a
// footer.
OkuWindowDialog {
    id: dialog

    property string dialogTitle: "title"
    default property alias content: contentArea.data
    property alias footItem: footer
    property var closeButtonFunc: null
    property color spliteColor: OkuTheme.splitLineLowColor
    property alias headerLine: headSeparator.visible

    function closeAction() {
        if (closeButtonFunc) {
            closeButtonFunc()
            return
        }
        close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: dialog.margins
        spacing: 0

        Item {
            id: head
            objectName: "head"
            Layout.fillWidth: true
            Layout.preferredHeight: 48

            SystemMoveMouseArea {
                anchors.fill: parent
                dragTarget: dialog
            }
            MacSystemBtns {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: OkuTheme.macLook
                onCloseClicked: closeButton.clicked()
            }
            OkuSystemTitleLeft {
                cap: 1
                win: dialog
                onCloseClicked: closeButton.clicked()
            }
            OkuText {
                objectName: "title"
                anchors.top: parent.top
                anchors.bottom: headSeparator.top
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.dialogTitle
                font.pixelSize: OkuTheme.fontSizeTiny
                font.weight: Font.Bold
                font.bold: true
            }
            OkuFontButton {
                id: closeButton
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                fontText: "\ue617"
                fontSize: 24
                visible: !OkuTheme.macLook
                onClicked: dialog.closeAction()
            }
            Shortcut {
                sequence: "Esc"
                onActivated: closeButton.clicked()
            }
            Rectangle {
                id: headSeparator
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: dialog.spliteColor
            }
        }
        Item {
            id: contentArea
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Item {
            id: footer
            Layout.fillWidth: true
            Layout.preferredHeight: 49
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: dialog.spliteColor
            }
        }
    }
}
