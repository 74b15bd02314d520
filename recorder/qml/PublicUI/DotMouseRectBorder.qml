import QtQuick
import QtQuick.Shapes
import KorvantaUtilsUI

// An edge bar of the selection frame: a dashed line along it, an optional dot in its middle,
// and a resize handle over the whole bar. Practically invisible itself, but hit by the mouse.
Rectangle {
    id: root

    property int borderHeight: 12
    property int lineWidth: 2
    property real lineMargin: Math.min((width - 2) / 2, (height - 2) / 2)
    property bool dotVisible: false
    property alias edges: mouse.edges
    property alias customAdjust: mouse.customAdjust
    property alias resizing: mouse.resizing
    property alias enabledMouse: mouse.enabled
    property alias adjustTarget: mouse.target
    property alias aspectRatio: mouse.aspectRatio
    readonly property bool vertical: (edges & (Qt.LeftEdge | Qt.RightEdge)) !== 0

    signal adjustSized(var deges, var newRect)

    z: 2
    width: vertical ? borderHeight : 100
    height: vertical ? 100 : borderHeight
    color: OkuTheme.layerEnable ? "transparent" : "#01000000"

    Shape {
        anchors.fill: parent
        ShapePath {
            id: dashes
            strokeColor: OkuTheme.purpleColorHigh
            strokeWidth: root.lineWidth
            strokeStyle: ShapePath.DashLine
            dashPattern: [2, 4]
            fillColor: "transparent"
            readonly property real offset: root.lineMargin + ((root.edges & (Qt.RightEdge | Qt.BottomEdge)) ? 2 : 0)
            startX: root.vertical ? offset : 0
            startY: root.vertical ? 0 : offset
            PathLine {
                x: root.vertical ? dashes.offset : root.width
                y: root.vertical ? root.height : dashes.offset
            }
        }
    }

    Rectangle {
        visible: root.dotVisible
        width: Math.min(root.width, root.height)
        height: width
        radius: width / 2
        anchors.centerIn: parent
        color: OkuTheme.purpleColorHigh
    }

    AdjustSizeMouse {
        id: mouse
        anchors.fill: parent
        onAdjustSized: (e, r) => root.adjustSized(e, r)
    }
}
