import QtQuick
import KorvantaUtilsUI

// The red "Start Recording" button.
Rectangle {
    id: root

    signal clicked()

    implicitWidth: content.implicitWidth + 32
    implicitHeight: 48
    radius: 12
    color: mouse.containsMouse ? "#f0514c" : OkuTheme.redColor

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        Image {
            width: 28
            height: 28
            sourceSize: Qt.size(56, 56)
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/images/icons/recordIcon.png"
        }
        OkuText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTranslate("QObject", "Start Recording")
            color: "#FFFFFF"
            font.pixelSize: 16
            font.weight: Font.Medium
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
