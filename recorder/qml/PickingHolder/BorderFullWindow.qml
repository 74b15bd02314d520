import QtQuick
import QtQuick.Window
import korvanta_core
import KorvantaRecordUI
import KorvantaUtilsUI
import "../PublicUI"

// Covers the recorded screen while recording: dims what lies outside the recorded area and
// frames it with dashed lines. Every click goes through, and the capture leaves it out.
Window {
    id: border

    property bool showRecordFrame: true
    property real areaX: 0
    property real areaY: 0
    property real areaW: 100
    property real areaH: 100
    // Where the capture records our windows: the frame lies just outside the area.
    property bool frameOutside: false
    // The share of the frame's thickness that lies outside the area.
    readonly property real frameShift: frameOutside ? 1.0 : 0.5
    property color overlayColor: Qt.rgba(0, 0, 0, 0.3)

    visible: false
    color: "transparent"
    title: "PendralExcludeWnd"
    // A managed tool window rather than a tool tip: X11 tool tips bypass the window manager,
    // and the capture finds the windows to leave out in the window manager's list.
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
           | Qt.WindowTransparentForInput

    function setScreen(s) {
        // Known at once, also before the window is shown and moved there.
        screen = s
        x = s.virtualX
        y = s.virtualY
        width = s.width
        height = s.height
    }

    // rect: a pixel rectangle; the area becomes logical and local to this window.
    function setGeometry(rect, addBorder) {
        const r = OkuUtilsFunc.devicePixelRatio(border.screen)
        areaX = (rect.x - border.x) / r
        areaY = (rect.y - border.y) / r
        areaW = rect.width / r
        areaH = rect.height / r
    }

    ExcludeFromCapture {}
    ReleaseGraphicsWhenHidden {}

    Item {
        anchors.fill: parent
        visible: border.showRecordFrame

        Rectangle {
            objectName: "dimAbove"
            color: border.overlayColor
            x: 0; y: 0; width: border.width; height: Math.max(0, border.areaY)
        }
        Rectangle {
            objectName: "dimBelow"
            color: border.overlayColor
            x: 0; y: border.areaY + border.areaH; width: border.width
            height: Math.max(0, border.height - y)
        }
        Rectangle {
            objectName: "dimLeft"
            color: border.overlayColor
            x: 0; y: border.areaY; width: Math.max(0, border.areaX); height: border.areaH
        }
        Rectangle {
            objectName: "dimRight"
            color: border.overlayColor
            x: border.areaX + border.areaW; y: border.areaY
            width: Math.max(0, border.width - x); height: border.areaH
        }

        component EdgeBar: DotMouseRectBorder {
            enabledMouse: false
            dotVisible: false
        }
        EdgeBar {
            objectName: "frameTop"
            edges: Qt.TopEdge
            x: border.areaX; y: border.areaY - borderHeight * border.frameShift; width: border.areaW
        }
        EdgeBar {
            edges: Qt.BottomEdge
            x: border.areaX; y: border.areaY + border.areaH - borderHeight * (1 - border.frameShift); width: border.areaW
        }
        EdgeBar {
            edges: Qt.LeftEdge
            x: border.areaX - borderHeight * border.frameShift; y: border.areaY; height: border.areaH
        }
        EdgeBar {
            edges: Qt.RightEdge
            x: border.areaX + border.areaW - borderHeight * (1 - border.frameShift); y: border.areaY; height: border.areaH
        }
    }

    FloatingWindowHints {}
}
