import QtQuick
import QtQuick.Window

// A fixed-size icon decoded at the pixel density of the screen it is on.
Item {
    id: root

    property alias source: image.source
    property alias cache: image.cache
    readonly property alias status: image.status
    property alias asynchronous: image.asynchronous
    property bool svg: true
    property real _scale: Screen.devicePixelRatio

    implicitWidth: 16
    implicitHeight: 16

    Image {
        id: image
        anchors.fill: parent
        sourceSize: Qt.size(root.implicitWidth * root._scale, root.implicitHeight * root._scale)
    }
}
