import QtQuick
import KorvantaUtilsUI

// The panels' full-width blue action button.
MRectangle {
    id: button

    property alias text: label.text

    width: parent ? parent.width : 0
    height: 32
    radius: 8
    enableMouse: true
    normalBgColor: OkuTheme.blueColor
    hoverBgColor: "#FF5A8CFF"
    pressBgColor: "#FF2F62E0"

    OkuText {
        id: label
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: OkuTheme.fontSizeMicro
    }
}
