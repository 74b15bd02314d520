import QtQuick

// A themed rectangle that rounds only the corners of radiusCorners (left 1, right 2, top 32,
// bottom 64; a corner is rounded when both its flags are set). Squares in the rectangle's
// own colour cover the corners that stay square.
CRectangle {
    id: root

    property int radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom

    // The radius as drawn: a rectangle never rounds beyond half its shorter side.
    readonly property real drawnRadius: Math.max(0, Math.min(radius, width / 2, height / 2))

    function corner(flags) {
        return (radiusCorners & flags) === flags
    }

    Repeater {
        model: [
            { x: 0, y: 0, flags: Qt.AlignLeft | Qt.AlignTop },
            { x: 1, y: 0, flags: Qt.AlignRight | Qt.AlignTop },
            { x: 0, y: 1, flags: Qt.AlignLeft | Qt.AlignBottom },
            { x: 1, y: 1, flags: Qt.AlignRight | Qt.AlignBottom }
        ]
        delegate: Rectangle {
            required property var modelData
            x: modelData.x * (root.width - root.drawnRadius)
            y: modelData.y * (root.height - root.drawnRadius)
            width: root.drawnRadius
            height: root.drawnRadius
            color: root.color
            visible: !root.corner(modelData.flags) && root.drawnRadius > 0
        }
    }
}
