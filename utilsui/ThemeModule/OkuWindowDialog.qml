import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// The base of dialog windows: a frameless tool window with accepted and rejected.
OkuWindow {
    id: dialog

    flags: Qt.Tool | Qt.FramelessWindowHint
    modality: OkuTheme.macLook ? Qt.ApplicationModal : Qt.WindowModal
    margins: 8

    signal accepted()
    signal rejected()

    function accept() {
        accepted()
        close()
    }
    function reject() {
        rejected()
        close()
    }
    function centerParentWindow(parentWindow) {
        x = parentWindow.x + parentWindow.width / 2 - width / 2
        y = parentWindow.y + parentWindow.height / 2 - height / 2
    }
}
