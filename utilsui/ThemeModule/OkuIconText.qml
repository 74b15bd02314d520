import QtQuick
import KorvantaUtilsUI

// A text with a small picture at its left.
OkuText {
    id: root

    property alias source: icon.source
    property alias sourceSize: icon.sourceSize
    property alias iconWidth: icon.width
    property alias iconHeight: icon.height
    property int spacing: 4

    leftPadding: icon.width + spacing

    OkuImage {
        id: icon
        width: 16
        height: width
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
}
