import QtQuick
import QtQuick.Window

// Turns an area into a handle that moves a window: by hand, following the pointer (and putting
// the window's size back when it lands on a screen with another pixel ratio), or through the
// window system's own move.
MouseArea {
    id: area

    property var dragTarget: Window.window
    property point clickPos: "0,0"
    property real targetScreenDevicePixelRatio: 1.0
    property size targetWindowSize: Qt.size(0, 0)
    property bool useSystemMove: false

    cursorShape: Qt.SizeAllCursor
    hoverEnabled: true
    propagateComposedEvents: useSystemMove

    function screenRatio() {
        return dragTarget && dragTarget.screen ? dragTarget.screen.devicePixelRatio : 1.0
    }

    function updateTargWindowSize() {
        if (!dragTarget)
            return
        dragTarget.width = targetWindowSize.width
        dragTarget.height = targetWindowSize.height
        targetScreenDevicePixelRatio = screenRatio()
    }

    onPressed: mouse => {
        if (!dragTarget)
            return
        focus = true
        if (useSystemMove) {
            if (containsMouse)
                dragTarget.startSystemMove()
            return
        }
        clickPos = Qt.point(mouse.x, mouse.y)
        targetScreenDevicePixelRatio = screenRatio()
        targetWindowSize = Qt.size(dragTarget.width, dragTarget.height)
    }

    onPositionChanged: mouse => {
        if (!dragTarget || useSystemMove || !pressed)
            return
        dragTarget.x += mouse.x - clickPos.x
        dragTarget.y += mouse.y - clickPos.y
        if (targetScreenDevicePixelRatio !== screenRatio()) {
            console.debug("target window ratio changed")
            updateTargWindowSize()
        }
    }
}
