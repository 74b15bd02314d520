import QtQuick
import Toou2D 1.0

// A rectangle whose colour, size, radius, opacity and border come from the theme.
Rectangle {
    id: root

    property bool forbidden: false
    property bool enableMouse: false
    property bool enableAnimation: false
    property alias groupName: binder.groupName

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    state: "normal"

    Behavior on color {
        enabled: root.enableAnimation
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    TThemeBinder {
        id: binder
        className: "CRectangle"
        state: root.enabled ? root.state : "disable"

        property alias color: root.color
        property alias width: root.width
        property alias height: root.height
        property alias radius: root.radius
        property alias opacity: root.opacity

        TThemeBinder {
            childName: "border"
            target: root.border
            property int width: root.border.width
            property color color: root.border.color
        }

        Component.onCompleted: initialize()
    }
    onGroupNameChanged: binder.initialize()

    MouseStateArea {
        active: root.enableMouse
        forbidden: root.forbidden
        onHostEntered: root.entered()
        onHostExited: root.exited()
        onHostPressed: root.pressed()
        onHostReleased: root.released()
        onHostClicked: root.clicked()
    }
}
