import QtQuick
import Qt5Compat.GraphicalEffects

// An image clipped to a rounded rectangle (a circle on a square item by default): a picture
// by URL, or the picture of a theme group once imageGroupName is set.
Item {
    id: root

    property alias image: plain.source
    property alias radius: mask.radius
    property alias fillMode: plain.fillMode
    property alias imageFillMode: plain.fillMode
    property alias sourceSize: plain.sourceSize
    property alias imageGroupName: themed.groupName
    property bool enableMouse: false

    signal clicked()
    signal imageError()
    signal imageReady()
    signal entered()
    signal exited()

    MouseStateArea {
        id: mouseArea
        active: root.enableMouse
        onHostEntered: root.entered()
        onHostExited: root.exited()
        onHostClicked: root.clicked()
    }

    Item {
        anchors.fill: parent

        Image {
            id: plain
            anchors.fill: parent
            asynchronous: true
            visible: false
            onStatusChanged: {
                if (status === Image.Error)
                    root.imageError()
                else if (status === Image.Ready)
                    root.imageReady()
            }
        }
        CImage {
            id: themed
            anchors.fill: parent
            visible: false
            sourceSize: plain.sourceSize
            state: root.enabled ? root.state : "disable"
        }
        Rectangle {
            id: mask
            anchors.fill: parent
            color: "black"
            radius: width / 2
            visible: false
        }
        OpacityMask {
            anchors.fill: parent
            antialiasing: true
            maskSource: mask
            source: themed.groupName !== "" ? themed : plain
        }
    }
}
