import QtQuick
import QtQuick.Window

// A plain top-level window; like every window it is hidden until something shows it.
Window {
    id: systemWindow

    function showMinimizedEx() {
        systemWindow.showMinimized()
    }
}
