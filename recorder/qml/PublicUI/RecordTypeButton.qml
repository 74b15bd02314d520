import QtQuick
import KorvantaUtilsUI

// One of the start panel's mode buttons: a picture above its name. A mode this desktop does
// not offer looks dimmed and says why in its tool tip; it still takes clicks.
MouseArea {
    id: root

    property alias iconSource: icon.source
    property alias text: label.text
    property bool offered: true
    property string toolTipText: ""

    hoverEnabled: true
    cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor

    Rectangle {
        objectName: "hoverBackground"
        anchors.fill: parent
        radius: 8
        color: root.containsMouse ? "#14000000" : "transparent"
        opacity: root.offered ? 1.0 : 0.4

        Column {
            anchors.fill: parent
            anchors.margins: 6
            spacing: 4

            Image {
                id: icon
                width: 32
                height: 32
                sourceSize: Qt.size(64, 64)
                anchors.horizontalCenter: parent.horizontalCenter
            }
            OkuText {
                id: label
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 12
                font.weight: Font.Medium
                color: "#000000"
            }
        }
    }

    OkuToolTip {
        objectName: "toolTip"
        // The desktop's reasons are a sentence: one line where the window has room for it.
        maxWidth: 520
        text: root.toolTipText
        visible: root.containsMouse && root.toolTipText !== ""
    }
}
