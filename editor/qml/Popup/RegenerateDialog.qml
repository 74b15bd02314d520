import QtQuick
import QtQuick.Controls
import QtQuick.Window
import KorvantaUtilsUI
import KorvantaEditor 1.0

// Asks before captions are generated again, since that replaces them and every edit made to
// them. "Cancel", the safe choice, is the prominent button; only the buttons end the dialog.
Window {
    id: dialogWindow

    readonly property alias panel: panel

    signal sureRegenerate()

    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"

    function openDialog() {
        const owner = transientParent
        if (owner) {
            x = owner.x + Math.round((owner.width - width) / 2)
            y = owner.y + Math.round((owner.height - height) / 2)
        }
        show()
        panel.open()
    }

    function finish() {
        panel.close()
        dialogWindow.close()
    }

    MPopup {
        id: panel
        objectName: "regeneratePanel"
        parent: dialogWindow.contentItem
        modal: true
        closePolicy: Popup.NoAutoClose
        radiusModalBg: 4
        width: content.width + 60
        height: content.height + 60
        x: Math.round((dialogWindow.width - width) / 2)
        y: Math.round((dialogWindow.height - height) / 2)

        Column {
            id: content
            x: 30
            y: 30
            width: 340

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/images/subtitle/icon-tips.png"
            }
            Item { width: 1; height: 16 }
            OkuText {
                width: 340
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("After regenerating, all previous subtitles and your modifications will be lost.")
                color: OkuTheme.contrastAltHighColor
                font.pixelSize: OkuTheme.fontSizeSmall
            }
            Item { width: 1; height: 24 }
            Row {
                id: buttons
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                readonly property real buttonWidth: Math.max(102, Math.max(regenerateLabel.implicitWidth,
                                                                           cancelLabel.implicitWidth) + 24)
                Rectangle {
                    objectName: "regenerateButton"
                    width: buttons.buttonWidth
                    height: 32
                    radius: 8
                    color: regenerateMouse.containsMouse || regenerateMouse.pressed ? "#33A1BBFF" : "#1AA1BBFF"
                    OkuText {
                        id: regenerateLabel
                        anchors.centerIn: parent
                        text: qsTr("Re-generate")
                        color: OkuTheme.popupTextColor
                        font.pixelSize: OkuTheme.fontSizeTiny
                    }
                    MouseArea {
                        id: regenerateMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            dialogWindow.sureRegenerate()
                            dialogWindow.finish()
                        }
                    }
                }
                Rectangle {
                    objectName: "cancelButton"
                    width: buttons.buttonWidth
                    height: 32
                    radius: 8
                    color: cancelMouse.containsMouse || cancelMouse.pressed ? "#FF3B76FF" : "#FF2E4BFF"
                    OkuText {
                        id: cancelLabel
                        anchors.centerIn: parent
                        text: qsTr("Cancel")
                        color: "white"
                        font.pixelSize: OkuTheme.fontSizeTiny
                    }
                    MouseArea {
                        id: cancelMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialogWindow.finish()
                    }
                }
            }
        }
    }
}
