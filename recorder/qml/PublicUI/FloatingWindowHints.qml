import QtQuick
import QtQuick.Window

// Keeps the recorder's floating window it sits in out of the taskbar and the pager, and on every
// desktop, as the platform bridge can, each time it is shown; only a window that stays on top
// (the bridge also keeps it above the others).
Item {
    id: hints

    readonly property Window target: Window.window

    function apply() {
        if (target && target.visible && (target.flags & Qt.WindowStaysOnTopHint)
                && typeof gNativeEvent !== "undefined" && gNativeEvent)
            gNativeEvent.setCollectionBehavior(target, true)
    }

    Connections {
        target: hints.target
        function onVisibleChanged() { hints.apply() }
    }
    onTargetChanged: apply()
}
