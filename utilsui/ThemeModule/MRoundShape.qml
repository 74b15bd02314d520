import QtQuick
import Qt5Compat.GraphicalEffects
import KorvantaUtilsUI

// Shows a content component clipped to a rectangle with selectively rounded corners and hands
// its state to that content.
Item {
    id: shape

    property int radius: 0
    property Component contentItem
    property bool enableMouse: false
    readonly property alias itemContent: loader.item
    property int defaultCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom
    property int radiusCorners: defaultCorners

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    MStateMouseArea {
        target: shape
    }

    QtObject {
        id: corners
        function aligns(direction) {
            return (shape.radiusCorners & direction) === direction
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        visible: false
        sourceComponent: shape.contentItem
        state: shape.state
        enabled: shape.enabled
    }

    Item {
        id: cornerMask
        anchors.fill: parent
        visible: false
        readonly property int r: shape.radius
        Rectangle { x: 0; y: cornerMask.r; width: shape.width; height: shape.height - 2 * cornerMask.r; color: "black" }
        Rectangle { x: cornerMask.r; y: 0; width: shape.width - 2 * cornerMask.r; height: shape.height; color: "black" }
        Rectangle {
            x: 0; y: 0; width: 2 * cornerMask.r; height: width; color: "black"
            radius: corners.aligns(Qt.AlignLeft | Qt.AlignTop) ? cornerMask.r : 0
        }
        Rectangle {
            x: shape.width - 2 * cornerMask.r; y: 0; width: 2 * cornerMask.r; height: width; color: "black"
            radius: corners.aligns(Qt.AlignRight | Qt.AlignTop) ? cornerMask.r : 0
        }
        Rectangle {
            x: 0; y: shape.height - 2 * cornerMask.r; width: 2 * cornerMask.r; height: width; color: "black"
            radius: corners.aligns(Qt.AlignLeft | Qt.AlignBottom) ? cornerMask.r : 0
        }
        Rectangle {
            x: shape.width - 2 * cornerMask.r; y: shape.height - 2 * cornerMask.r
            width: 2 * cornerMask.r; height: width; color: "black"
            radius: corners.aligns(Qt.AlignRight | Qt.AlignBottom) ? cornerMask.r : 0
        }
    }

    Rectangle {
        id: plainMask
        anchors.fill: parent
        visible: false
        radius: shape.radius
        smooth: true
    }

    OpacityMask {
        anchors.fill: loader
        source: loader
        maskSource: shape.radiusCorners === shape.defaultCorners ? plainMask : cornerMask
        antialiasing: true
    }

    Component.onCompleted: Qt.callLater(() => shape.state = "normal")
}
