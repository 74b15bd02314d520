import QtQuick
import KorvantaUtilsUI

// The resizable selection frame: four corner handles and four edge bars that move and resize
// `window`. It takes no buttons itself, so clicks reach what lies below, but knows whether the
// pointer is inside; the handles stay half a second after the pointer left, to be grabbed.
MouseArea {
    id: root

    property var window: root
    property bool borderDotVisible: true
    property int borderWidth: 12
    property real aspectRatio: -1
    // A handle being dragged keeps them shown even where it sticks out of the frame.
    property bool enableAdjustHelper: containsMouse || anyResizing
    property bool enableAdjust: false
    property bool customAdjust: false
    property bool showCenterRect: false
    readonly property bool anyResizing: topLeft.resizing || topRight.resizing || bottomRight.resizing
                                        || bottomLeft.resizing || top.resizing || right.resizing
                                        || bottom.resizing || left.resizing

    signal dragStarted()
    signal dragFinished()
    signal adjustSized(var deges, var newRect)

    hoverEnabled: true
    acceptedButtons: Qt.NoButton

    onEnableAdjustHelperChanged: {
        hideTimer.stop()
        if (enableAdjustHelper)
            enableAdjust = true
        else
            hideTimer.start()
    }
    Component.onCompleted: enableAdjust = enableAdjustHelper
    onAnyResizingChanged: anyResizing ? dragStarted() : dragFinished()

    Timer {
        id: hideTimer
        interval: 500
        onTriggered: root.enableAdjust = false
    }

    Rectangle {
        anchors.fill: parent
        color: "#80000000"
        visible: root.showCenterRect
    }

    component Corner: DotMouseRect {
        visible: root.enableAdjust
        enabledMouse: root.enabled
        customAdjust: root.customAdjust
        adjustTarget: root.window
        aspectRatio: root.aspectRatio
        onAdjustSized: (e, r) => root.adjustSized(e, r)
    }
    component Edge: DotMouseRectBorder {
        visible: root.enableAdjust
        enabledMouse: root.enabled
        customAdjust: root.customAdjust
        adjustTarget: root.window
        aspectRatio: root.aspectRatio
        dotVisible: root.borderDotVisible
        onAdjustSized: (e, r) => root.adjustSized(e, r)
    }

    Corner { id: topLeft; objectName: "handleTopLeft"; edges: Qt.LeftEdge | Qt.TopEdge; x: -width / 2; y: -height / 2 }
    Corner {
        id: topRight; objectName: "handleTopRight"; edges: Qt.RightEdge | Qt.TopEdge
        x: root.width - width / 2; y: -height / 2
    }
    Corner {
        id: bottomRight; objectName: "handleBottomRight"; edges: Qt.RightEdge | Qt.BottomEdge
        x: root.width - width / 2; y: root.height - height / 2
    }
    Corner {
        id: bottomLeft; objectName: "handleBottomLeft"; edges: Qt.LeftEdge | Qt.BottomEdge
        x: -width / 2; y: root.height - height / 2
    }
    Edge {
        id: top; objectName: "handleTop"; edges: Qt.TopEdge
        x: topLeft.x + topLeft.width; width: topRight.x - x
        y: -root.borderWidth / 2; borderHeight: root.borderWidth
    }
    Edge {
        id: bottom; objectName: "handleBottom"; edges: Qt.BottomEdge
        x: bottomLeft.x + bottomLeft.width; width: bottomRight.x - x
        y: root.height - root.borderWidth / 2; borderHeight: root.borderWidth
    }
    Edge {
        id: left; objectName: "handleLeft"; edges: Qt.LeftEdge
        y: topLeft.y + topLeft.height; height: bottomLeft.y - y
        x: -root.borderWidth / 2; borderHeight: root.borderWidth
    }
    Edge {
        id: right; objectName: "handleRight"; edges: Qt.RightEdge
        y: topRight.y + topRight.height; height: bottomRight.y - y
        x: root.width - root.borderWidth / 2; borderHeight: root.borderWidth
    }
}
