import QtQuick
import KorvantaUtilsUI

// The wide rounded button of the editor's dialogs: at least 160 px, the text centred.
Rectangle {
    id: button

    property alias text: label.text
    property color normalColor: "#FF2E4BFF"
    property color activeColor: "#FF3B76FF"
    property color textColor: "white"

    signal clicked()

    width: Math.max(160, label.implicitWidth + 40)
    height: 32
    radius: 8
    color: mouse.containsMouse || mouse.pressed ? activeColor : normalColor

    OkuText {
        id: label
        anchors.centerIn: parent
        color: mouse.containsMouse || mouse.pressed ? "white" : button.textColor
        font.pixelSize: OkuTheme.fontSizeTiny
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
