import QtQuick
import KorvantaUtilsUI

// The element editors' delete button: faint red, full red under the pointer; disabled it is
// dimmed and takes no clicks.
MRectangle {
    id: button

    property alias text: label.text
    readonly property bool lit: state === "hover" || state === "press"

    width: parent ? parent.width : 0
    height: 32
    radius: 8
    enableMouse: enabled
    normalBgColor: "#1AEE3E38"
    hoverBgColor: OkuTheme.redColor
    pressBgColor: "#FFD43630"

    Row {
        anchors.centerIn: parent
        spacing: 6
        opacity: button.enabled ? 1 : 0.4
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            source: button.lit ? "qrc:/images/icon-delete--hov48.png" : "qrc:/images/icon-delete-red48.png"
        }
        OkuText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: OkuTheme.fontSizeMicro
            color: button.lit ? "white" : OkuTheme.redColor
        }
    }
}
