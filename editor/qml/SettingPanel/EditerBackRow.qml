import QtQuick
import KorvantaUtilsUI

// The element editors' way back: an arrow and the editor's closing text, clickable as a whole.
Item {
    id: row

    property alias text: label.text
    signal clicked()

    width: parent ? parent.width : 0
    height: 32

    Image {
        id: arrow
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        source: rowMouse.containsMouse ? "qrc:/images/icon-back-16-hov.png" : "qrc:/images/icon-back-16.png"
    }
    OkuText {
        id: label
        anchors.left: arrow.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: OkuTheme.fontSizeSmall
        color: rowMouse.containsMouse ? OkuTheme.blueColor : OkuTheme.textColor
    }
    MouseArea {
        id: rowMouse
        objectName: "backArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
