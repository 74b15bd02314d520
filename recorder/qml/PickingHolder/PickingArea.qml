import QtQuick
import QtQuick.Window
import Korvanta.Control 1.0
import KorvantaUtilsUI

// The automatic picking overlay: the window under the pointer, or a rectangle drawn with the
// left button, becomes the region, with a magnifier that shows the pixels and the colour
// around the pointer. No delivered window switches it on.
Item {
    id: root

    property bool underMouse: false
    property color pointedColor: "black"
    property real pointedX: 0
    property real pointedY: 0
    property var curScreen: Window.window ? Window.window.screen : null
    readonly property real ratio: OkuUtilsFunc.devicePixelRatio(curScreen)

    signal needRestore()
    signal rectChanged(var rect)
    signal startPicking()

    function clear() {
        magnifier.setPixmap(null)
    }

    function screenShot() {
        // The screen object found there is not a picture: the magnifier stays empty.
        if (curScreen)
            magnifier.setPixmap(OkuUtilsFunc.getScreenForPoint(Qt.point(curScreen.virtualX, curScreen.virtualY)))
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        property point pressedPoint

        onEntered: root.underMouse = true
        onExited: {
            root.underMouse = false
            if (root.visible)
                root.rectChanged(Qt.rect(0, 0, 0, 0))
        }
        onPressed: (mouse) => {
            root.startPicking()
            if (Window.window)
                Window.window.adjusting = true
            pressedPoint = Qt.point(mouse.x, mouse.y)
        }
        onReleased: {
            if (Window.window)
                Window.window.adjusting = false
            root.needRestore()
        }
        onPositionChanged: (mouse) => {
            if (mouse.buttons & Qt.LeftButton) {
                root.rectChanged(Qt.rect(Math.min(pressedPoint.x, mouse.x), Math.min(pressedPoint.y, mouse.y),
                                         Math.abs(mouse.x - pressedPoint.x), Math.abs(mouse.y - pressedPoint.y)))
            } else {
                root.rectChanged(gCursorWindowRect.pickRect(Qt.point(mouse.x, mouse.y), area))
            }
            root.pointedX = Math.round(mouse.x * root.ratio)
            root.pointedY = Math.round(mouse.y * root.ratio)
            root.pointedColor = magnifier.setClipRect(Qt.rect(mouse.x - 5, mouse.y - 5, 10, 10))
        }
    }

    Rectangle {
        visible: root.underMouse
        width: 80
        height: 120
        radius: 6
        color: "#242222"
        border.width: 1
        border.color: "#2f2f2f"
        x: area.mouseX > root.width - 150 ? area.mouseX - 130 : area.mouseX + 50
        y: area.mouseY > root.height - 150 ? area.mouseY - 150 : area.mouseY

        PixmapDisplay {
            id: magnifier
            width: 80
            height: 80
            Rectangle { x: 40; width: 1; height: 80; color: "#9361FF" }
            Rectangle { y: 40; width: 80; height: 1; color: "#9361FF" }
        }
        OkuText {
            y: 80
            width: 80
            horizontalAlignment: Text.AlignHCenter
            text: "%1, %2".arg(root.pointedX).arg(root.pointedY)
            font.pixelSize: 12
        }
        OkuText {
            y: 100
            width: 80
            horizontalAlignment: Text.AlignHCenter
            text: root.pointedColor.toString()
            font.pixelSize: 12
        }
    }

    Item {
        visible: root.underMouse
        width: 80
        height: 80
        x: area.mouseX - 40
        y: area.mouseY - 40
        Rectangle {
            anchors.centerIn: parent
            width: 40; height: 40; radius: 20
            color: "transparent"
            border.width: 1
            border.color: "#9361FF"
        }
        Rectangle { x: 0; y: 40; width: 80; height: 1; color: "#9361FF" }
        Rectangle { x: 40; y: 0; width: 1; height: 80; color: "#9361FF" }
    }
}
