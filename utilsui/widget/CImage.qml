import QtQuick
import Toou2D 1.0

// An image whose picture and opacity come from the theme.
Image {
    id: root

    property bool forbidden: false
    property bool enableMouse: false
    property alias groupName: binder.groupName
    property alias pressAndHoldInterval: area.pressAndHoldInterval

    signal clicked()
    signal entered()
    signal exited()
    signal pressed(var mouse)
    signal released()
    signal pressAndHold()
    signal positionChanged(var mouse)

    asynchronous: true
    state: "normal"

    TThemeBinder {
        id: binder
        className: "CImage"
        state: root.enabled ? root.state : "disable"

        property alias source: root.source
        property alias opacity: root.opacity

        Component.onCompleted: initialize()
    }
    onGroupNameChanged: binder.initialize()

    MouseStateArea {
        id: area
        active: root.enableMouse
        forbidden: root.forbidden
        onHostEntered: root.entered()
        onHostExited: root.exited()
        onHostPressed: (mouse) => root.pressed(mouse)
        onHostReleased: root.released()
        onHostClicked: root.clicked()
        onPressAndHold: root.pressAndHold()
        onPositionChanged: (mouse) => root.positionChanged(mouse)
    }
}
