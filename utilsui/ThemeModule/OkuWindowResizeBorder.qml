import QtQuick

// Eight invisible handles along a window's edges and corners; a press asks the window system
// to resize the window in that direction.
Item {
    id: border

    required property var targetWindow
    property int borderWidth: 8
    property bool enabled: true

    anchors.fill: parent

    component Handle: MouseArea {
        property int edges: 0
        enabled: border.enabled
        onPressed: border.targetWindow.startSystemResize(edges)
    }

    Handle {
        objectName: "leftHandle"
        x: 0; y: border.borderWidth; width: border.borderWidth; height: border.height - 2 * border.borderWidth
        cursorShape: Qt.SizeHorCursor; edges: Qt.LeftEdge
    }
    Handle {
        objectName: "rightHandle"
        x: border.width - border.borderWidth; y: border.borderWidth
        width: border.borderWidth; height: border.height - 2 * border.borderWidth
        cursorShape: Qt.SizeHorCursor; edges: Qt.RightEdge
    }
    Handle {
        objectName: "topHandle"
        x: border.borderWidth; y: 0; width: border.width - 2 * border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeVerCursor; edges: Qt.TopEdge
    }
    Handle {
        objectName: "bottomHandle"
        x: border.borderWidth; y: border.height - border.borderWidth
        width: border.width - 2 * border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeVerCursor; edges: Qt.BottomEdge
    }
    Handle {
        objectName: "topLeftHandle"
        x: 0; y: 0; width: border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeFDiagCursor; edges: Qt.LeftEdge | Qt.TopEdge
    }
    Handle {
        objectName: "topRightHandle"
        x: border.width - border.borderWidth; y: 0; width: border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeBDiagCursor; edges: Qt.RightEdge | Qt.TopEdge
    }
    Handle {
        objectName: "bottomLeftHandle"
        x: 0; y: border.height - border.borderWidth; width: border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeBDiagCursor; edges: Qt.LeftEdge | Qt.BottomEdge
    }
    Handle {
        objectName: "bottomRightHandle"
        x: border.width - border.borderWidth; y: border.height - border.borderWidth
        width: border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeFDiagCursor; edges: Qt.RightEdge | Qt.BottomEdge
    }
}
