import QtQuick
import KorvantaUtilsUI

// One row of the editor's drop-down menus: a check on the selected row, then the text.
Rectangle {
    id: row

    property alias text: label.text
    property bool selected: false

    signal clicked()

    height: 32
    radius: 8
    color: mouse.containsMouse || mouse.pressed ? "#1AA1BBFF" : "transparent"

    Image {
        id: check
        objectName: "check"
        x: 8
        width: 16
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        source: row.selected ? "qrc:/images/subtitle/icon-select.png" : ""
    }
    OkuText {
        id: label
        x: check.x + check.width + 8
        width: row.width - x - 8
        anchors.verticalCenter: parent.verticalCenter
        color: OkuTheme.contrastAltHighColor
        font.pixelSize: OkuTheme.fontSizeTiny
        elide: Text.ElideRight
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
