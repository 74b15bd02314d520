import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import KorvantaUtilsUI

// A pop-up menu that is a top-level window of its own: a white panel with a column of rows,
// hidden as soon as it loses activation, optionally with room beside and below the panel for
// a submenu.
OkuToolWindow {
    id: menu

    default property alias content: column.data
    property int centerMargins: 8
    property int layerMargins: OkuTheme.layerEnable ? 8 : 0
    property size addSize: Qt.size(0, 0)
    property alias buttonGroup: group
    property bool isAlignLeft: true
    signal checkedMenueItemChanged(var menuItem)
    property bool isEnableShow: true

    flags: Qt.WindowStaysOnTopHint | Qt.FramelessWindowHint
    backgroundVisible: false
    width: Math.floor(column.implicitWidth + 2 * (centerMargins + layerMargins) + addSize.width)
    height: Math.floor(column.implicitHeight + 2 * (centerMargins + layerMargins) + addSize.height)
    autoClose: true
    radius: 12
    lightStyle: true

    Rectangle {
        objectName: "menuPanel"
        anchors.fill: parent
        anchors.topMargin: menu.layerMargins
        anchors.leftMargin: menu.isAlignLeft ? menu.layerMargins : menu.layerMargins + menu.addSize.width
        anchors.rightMargin: menu.isAlignLeft ? menu.layerMargins + menu.addSize.width : menu.layerMargins
        anchors.bottomMargin: menu.layerMargins + menu.addSize.height
        color: menu.backgroundColor
        border.width: 1
        border.color: menu.frameBorderColor
        radius: menu.radius
        layer.enabled: OkuTheme.layerEnable
        layer.effect: OkuGlow {}

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: menu.centerMargins
            spacing: 0
        }
    }

    ButtonGroup {
        id: group
        exclusive: true
        onCheckedButtonChanged: menu.checkedMenueItemChanged(checkedButton)
    }

    // Openers read isEnableShow so that the click that closed the menu (by taking activation
    // away from it) does not open it again at once.
    Timer {
        id: reshowTimer
        interval: 400
        onTriggered: menu.isEnableShow = true
    }

    // The panel's left edge on the screen while shown; a change of the reserved width keeps
    // the panel there and puts the reserve on the side that stays on the screen.
    property int panelScreenX: 0
    // And its top, as shown.
    property int panelScreenY: 0
    property bool placedBelow: false

    // The openers' way in: shows the menu under its target unless it has just been closed by
    // the very click that asks for it again. The menu starts at the target's left edge when it
    // fits within the screen's available width, else it ends at the target's right edge.
    function showBelow(targItem) {
        if (!isEnableShow)
            return false
        showAndCheckBottom(targItem)
        panelScreenY = y
        placedBelow = true
        const left = targItem.mapToGlobal(0, 0).x
        const right = targItem.mapToGlobal(targItem.width, 0).x
        const alignLeft = left + width <= availableRight()
        placePanel(alignLeft ? left + layerMargins : right - layerMargins - panelWidth(), alignLeft)
        return true
    }

    function panelWidth() {
        return width - addSize.width - 2 * layerMargins
    }

    function availableRight() {
        return screen ? screen.virtualX + usableSize(screen).width : Number.MAX_SAFE_INTEGER
    }

    // Puts the panel's left edge at panelX with the reserve on the preferred side when the
    // window fits there, on the other side otherwise, and keeps the window on its screen.
    function placePanel(panelX, preferLeft) {
        const leftX = panelX - layerMargins
        const rightX = panelX + panelWidth() + layerMargins - width
        isAlignLeft = preferLeft ? leftX + width <= availableRight() : rightX < (screen ? screen.virtualX : 0)
        let x0 = isAlignLeft ? leftX : rightX
        if (screen)
            x0 = Math.max(screen.virtualX, Math.min(x0, availableRight() - width))
        x = x0
        panelScreenX = x0 + (isAlignLeft ? layerMargins : width - layerMargins - panelWidth())
    }

    // A resize while shown (a list refilled while open) goes by the place the window system last
    // reported, which may be older than the menu's: once it has settled, the menu is put back.
    Timer {
        id: refitTimer
        interval: 100
        onTriggered: {
            if (!menu.visible || !menu.placedBelow)
                return
            menu.y = menu.panelScreenY
            menu.placePanel(menu.panelScreenX, menu.isAlignLeft)
        }
    }

    onWidthChanged: {
        if (!visible)
            return
        placePanel(panelScreenX, isAlignLeft)
        refitTimer.restart()
    }

    onHeightChanged: {
        if (visible)
            refitTimer.restart()
    }

    // The window system may also report a stale place right after the menu is shown.
    onYChanged: {
        if (visible && placedBelow && y !== panelScreenY)
            refitTimer.restart()
    }

    onVisibleChanged: {
        if (!visible) {
            placedBelow = false
            isEnableShow = false
            reshowTimer.restart()
            return
        }
        requestActivate()
        reshowTimer.stop()
        isEnableShow = true
    }
}
