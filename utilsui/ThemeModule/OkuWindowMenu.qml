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

    // The openers' way in: shows the menu under its target unless it has just been closed by
    // the very click that asks for it again.
    function showBelow(targItem) {
        if (!isEnableShow)
            return false
        showAndCheckBottom(targItem)
        return true
    }

    onVisibleChanged: {
        if (!visible) {
            isEnableShow = false
            reshowTimer.restart()
            return
        }
        requestActivate()
        reshowTimer.stop()
        isEnableShow = true
    }
}
