import QtQuick
import Toou2D 1.0

// A text whose colour, size, weight and font come from the theme; the font index picks one
// of the five font loaders of the hosting document.
Text {
    id: root

    property bool enableMouse: false
    property bool enableAnimation: false
    property alias groupName: binder.groupName
    property alias mouseArea: area

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    Behavior on color {
        enabled: root.enableAnimation
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    TThemeBinder {
        id: binder
        className: "CTextView"
        stateAsynchronous: true
        state: root.enabled ? root.state : "disable"

        property int family: 0
        property alias color: root.color
        property alias bold: root.font.bold
        property alias opacity: root.opacity
        property alias weight: root.font.weight
        property alias pixelSize: root.font.pixelSize

        Component.onCompleted: {
            initialize()
            // font index: 0 semibold, 1 bold, 2 medium, 3 light, 4 regular
            const loaders = [semibold, norbold, medium, light, regular]
            if (family >= 0 && family < loaders.length)
                root.font.family = loaders[family].name
        }
    }
    onGroupNameChanged: binder.initialize()

    MouseStateArea {
        id: area
        active: root.enableMouse
        onHostEntered: root.entered()
        onHostExited: root.exited()
        onHostPressed: root.pressed()
        onHostReleased: root.released()
        onHostClicked: root.clicked()
    }
}
