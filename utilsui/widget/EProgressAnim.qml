import QtQuick
import Qt5Compat.GraphicalEffects

// A capsule across which a highlight sweeps from left to right, for work of open length.
Item {
    id: root

    property bool isDarkType: false

    readonly property color baseColor: isDarkType ? "#2e2932" : "#FFEBF1F5"
    readonly property color highlightColor: isDarkType ? "#6D7990" : "#FF7965FF"

    Rectangle {
        id: bar
        anchors.fill: parent
        color: root.baseColor
        clip: true
        visible: false

        Rectangle {
            id: block
            width: bar.width
            height: bar.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: root.baseColor }
                GradientStop { position: 0.5; color: root.highlightColor }
                GradientStop { position: 1.0; color: root.baseColor }
            }
        }
    }

    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: width / 2
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        source: bar
        maskSource: capsule
        antialiasing: true
    }

    XAnimator {
        id: sweep
        target: block
        from: -bar.width
        to: bar.width
        duration: 1500
        loops: Animation.Infinite
    }
    Component.onCompleted: sweep.start()
}
