import QtQuick
import KorvantaUtilsUI

// A round corner handle of the selection frame.
Rectangle {
    id: root

    property alias edges: mouse.edges
    property alias customAdjust: mouse.customAdjust
    property alias resizing: mouse.resizing
    property alias enabledMouse: mouse.enabled
    property alias adjustTarget: mouse.target
    property alias aspectRatio: mouse.aspectRatio

    signal adjustSized(var deges, var newRect)

    width: 12
    height: 12
    radius: width / 2
    z: 3
    color: OkuTheme.purpleColorHigh

    AdjustSizeMouse {
        id: mouse
        anchors.fill: parent
        onAdjustSized: (e, r) => root.adjustSized(e, r)
    }
}
