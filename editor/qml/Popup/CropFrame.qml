import QtQuick
import QtQuick.Shapes

// The crop rectangle's dashed frame and its eight handles (they only show; grips take the mouse).
Item {
    id: frame

    readonly property color frameColor: "#FF00DEC0"

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: frame.frameColor
            strokeWidth: 2
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [1.5, 1]
            startX: 1; startY: 1
            PathLine { x: frame.width - 1; y: 1 }
            PathLine { x: frame.width - 1; y: frame.height - 1 }
            PathLine { x: 1; y: frame.height - 1 }
            PathLine { x: 1; y: 1 }
        }
    }
    Repeater {
        model: [[0, 0], [0.5, 0], [1, 0], [1, 0.5], [1, 1], [0.5, 1], [0, 1], [0, 0.5]]
        Rectangle {
            width: 12
            height: 12
            radius: 6
            color: frame.frameColor
            x: Math.min(Math.max(frame.width * modelData[0] - 6, -5), frame.width - 7)
            y: Math.min(Math.max(frame.height * modelData[1] - 6, -5), frame.height - 7)
        }
    }
}
