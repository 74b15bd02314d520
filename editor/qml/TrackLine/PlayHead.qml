import QtQuick
import KorvantaUtilsUI

// The play head: a shield-shaped handle over a thin line. Also the grey preview cursor, which
// cannot be dragged.
Item {
    id: root

    property color color: "#00D9FF"
    property bool draggable: false
    readonly property bool isDragging: dragHandler.active

    signal dragStarted()
    signal dragPositionChanged(real deltaX)
    signal dragEnded()

    width: 12
    z: 100
    onColorChanged: handle.requestPaint()

    Canvas {
        id: handle
        objectName: "handle"
        width: parent.width
        height: parent.width * 1.68
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        onPaint: {
            const ctx = getContext("2d");
            const w = width, h = height, r = 2, side = h * 0.65;
            ctx.reset();
            ctx.fillStyle = root.color;
            ctx.beginPath();
            ctx.moveTo(r, 0);
            ctx.lineTo(w - r, 0);
            ctx.arcTo(w, 0, w, r, r);
            ctx.lineTo(w, side);
            ctx.lineTo(w / 2, h);
            ctx.lineTo(0, side);
            ctx.lineTo(0, r);
            ctx.arcTo(0, 0, r, 0, r);
            ctx.closePath();
            ctx.fill();
        }
    }

    Rectangle {
        objectName: "line"
        width: 2
        anchors.horizontalCenter: parent.horizontalCenter
        y: handle.height - 2
        height: Math.max(0, root.height - y)
        color: root.color
    }

    Item {
        id: grabArea
        objectName: "grabArea"
        width: handle.width + 16
        height: handle.height + 16
        anchors.horizontalCenter: parent.horizontalCenter
        y: -8

        HoverHandler {
            enabled: root.draggable
            cursorShape: dragHandler.active ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        }
        DragHandler {
            id: dragHandler
            enabled: root.draggable
            target: null
            onActiveChanged: active ? root.dragStarted() : root.dragEnded()
            onCentroidChanged: {
                if (!active)
                    return;
                // The panel moves the head to each new time, so this is the pointer's lead.
                const deltaX = centroid.position.x - centroid.pressPosition.x;
                if (Math.abs(deltaX) > 0.5)
                    root.dragPositionChanged(deltaX);
            }
        }
    }
}
