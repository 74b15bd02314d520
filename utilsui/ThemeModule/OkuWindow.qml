import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import KorvantaUtilsUI

// A transparent top-level window that draws its own rounded panel, in the theme's window
// colours or the light pop-up colours, and the placement functions its users call.
Window {
    id: window

    property string screenName: ""
    property bool backgroundVisible: true
    property bool lightStyle: false
    property bool qmlShadow: lightStyle && backgroundVisible && OkuTheme.macLook
    property color backgroundColor: lightStyle ? OkuTheme.popupBackgroundColor : OkuTheme.aideAltColor
    property color frameBorderColor: lightStyle ? OkuTheme.popupBorderColor : OkuTheme.borderColor
    property int radius: 20
    property int margins: qmlShadow ? 16 : (OkuTheme.layerEnable ? 8 : 0)

    title: "OkuWindow"
    color: "transparent"

    Rectangle {
        id: panel
        objectName: "backgroundPanel"
        z: -1
        anchors.fill: parent
        anchors.margins: window.margins
        visible: window.backgroundVisible
        color: window.backgroundColor
        border.width: 1
        border.color: window.frameBorderColor
        radius: window.radius
        layer.enabled: OkuTheme.layerEnable
        layer.effect: OkuGlow {}
    }
    Rectangle {
        id: shadowSource
        z: -2
        anchors.fill: panel
        anchors.margins: 2
        radius: window.radius + 4
        color: "#000000"
        visible: false
    }
    DropShadow {
        objectName: "windowShadow"
        z: -2
        anchors.fill: shadowSource
        source: shadowSource
        visible: window.qmlShadow
        color: "#8C000000"
        radius: 14
        samples: 29
        transparentBorder: true
    }

    function showScreenCenter() {
        if (screen) {
            x = screen.virtualX + (screen.width - width) / 2
            y = screen.virtualY + (screen.height - height) / 2
        }
        visible = true
    }

    function setGeometry(nx, ny, nw, nh) {
        x = nx
        y = ny
        width = nw
        height = nh
    }

    function setGeometryRect(rect) {
        setGeometry(rect.x, rect.y, rect.width, rect.height)
    }

    // The room the native bridge reports at the bottom, already in logical units.
    function dockHeight() {
        const dock = (typeof gNativeEvent !== "undefined" && gNativeEvent) ? gNativeEvent.getDockGeometry() : null
        return dock && dock.height > 0 ? dock.height : 0
    }

    function usableSize(s) {
        const all = OkuUtilsFunc.getAllScreenRect()
        return Qt.size(s.width - (all.width - s.desktopAvailableWidth),
                       s.height - (all.height - s.desktopAvailableHeight))
    }

    function showWindowCenter(parentWindow, isUpdateSize) {
        if (!parentWindow) {
            showScreenCenter()
            return
        }
        const w = width, h = height
        const p = parentWindow.screen
        const usable = usableSize(p)
        const usableHeight = usable.height - dockHeight()
        let x0 = parentWindow.x + parentWindow.width / 2 - w / 2
        let y0 = parentWindow.y + parentWindow.height / 2 - h / 2
        x0 = Math.max(p.virtualX, Math.min(x0, p.virtualX + usable.width - w))
        y0 = Math.max(p.virtualY, Math.min(y0, p.virtualY + usableHeight - h))
        screen = p
        x = x0
        y = y0
        if (isUpdateSize === undefined || isUpdateSize) {
            width = w
            height = h
        }
        show()
    }

    function limitScreen() {
        if (!screen)
            return
        const s = screen
        const usable = usableSize(s)
        x = Math.max(s.virtualX, Math.min(x, s.virtualX + usable.width - width))
        y = Math.max(s.virtualY, Math.min(y, s.virtualY + usable.height - height))
    }

    function showTargBottom(targItem, addX, addY) {
        addX = addX || 0
        addY = addY || 0
        show()
        const bottomLeft = targItem.mapToGlobal(0, targItem.height)
        x = addX + bottomLeft.x
        let y0 = addY + bottomLeft.y
        // Only the visible panel counts: the room a menu reserves below it for a submenu may
        // pass the screen's edge.
        let reserve = 0
        if (window.addSize !== undefined)
            reserve = window.addSize.height
        if (window.layerMargins !== undefined)
            reserve += window.layerMargins
        const screenBottom = screen.height + screen.virtualY
        if (y0 + height - reserve > screenBottom)
            y0 = targItem.mapToGlobal(0, 0).y - addY - height + reserve
        y = y0
    }

    Component.onCompleted: {
        if (qmlShadow)
            flags = flags | Qt.NoDropShadowWindowHint
    }
}
