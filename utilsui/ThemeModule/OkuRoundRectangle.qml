import QtQuick
import QtQuick.Shapes

// A filled shape whose four corners each have their own radius (top-left, top-right,
// bottom-right, bottom-left).
Shape {
    id: shape

    property var cornersRadius
    property color color: "#0DA1BBFF"
    property color borderColor: "transparent"
    property int borderWidth: 1

    readonly property var __r: cornersRadius && cornersRadius.length >= 4 ? cornersRadius : [0, 0, 0, 0]

    layer.enabled: true
    layer.samples: 4
    layer.smooth: true

    ShapePath {
        fillColor: shape.color
        strokeColor: shape.borderColor
        strokeWidth: shape.borderWidth
        startX: 0
        startY: shape.__r[0]
        PathQuad { x: shape.__r[0]; y: 0; controlX: 0; controlY: 0 }
        PathLine { x: shape.width - shape.__r[1]; y: 0 }
        PathQuad { x: shape.width; y: shape.__r[1]; controlX: shape.width; controlY: 0 }
        PathLine { x: shape.width; y: shape.height - shape.__r[2] }
        PathQuad { x: shape.width - shape.__r[2]; y: shape.height; controlX: shape.width; controlY: shape.height }
        PathLine { x: shape.__r[3]; y: shape.height }
        PathQuad { x: 0; y: shape.height - shape.__r[3]; controlX: 0; controlY: shape.height }
        PathLine { x: 0; y: shape.__r[0] }
    }
}
