import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// A frameless pop-up window that asks for activation when shown and hides as soon as it loses
// activation or its focus item.
OkuWindow {
    id: window

    property bool autoClose: true

    flags: Qt.Popup | Qt.FramelessWindowHint
    modality: Qt.NonModal

    function checkScree(targItem) {
        const target = targItem.Window.window ? targItem.Window.window.screen : null
        if (target && screen !== target) {
            screen = target
            return false
        }
        return true
    }

    function showAndCheckBottom(targItem) {
        showTargBottom(targItem)
        if (!checkScree(targItem))
            showTargBottom(targItem)
    }

    function showTargRight(targItem) {
        show()
        const p = targItem.mapToGlobal(targItem.width, 0)
        x = p.x
        y = p.y
    }

    onActiveFocusItemChanged: {
        if (!activeFocusItem && autoClose)
            hide()
    }
    onActiveChanged: {
        if (!active && autoClose)
            hide()
    }
    onVisibleChanged: {
        if (visible)
            requestActivate()
    }
}
