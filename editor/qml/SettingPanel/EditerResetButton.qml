import QtQuick

// The element editors' reset arrow, 26 px square.
MouseArea {
    width: 26
    height: 26
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
    Image {
        anchors.centerIn: parent
        width: 16
        height: 16
        source: parent.containsMouse ? "qrc:/images/recording-return16-hov.png" : "qrc:/images/recording-return16.png"
    }
}
