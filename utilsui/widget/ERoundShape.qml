import QtQuick
import Qt5Compat.GraphicalEffects

// Shows a component as content clipped to the shape with one corner radius, each corner
// rounded or square (radiusCorners: left 1, right 2, top 32, bottom 64); optionally a simple
// button with hover and press states.
Item {
    id: root

    property int radius: 0
    property Component contentItem: null
    property bool enableMouse: false
    readonly property alias itemContent: srcItem.item
    property int defaultCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom
    property int radiusCorners: defaultCorners

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    // A radius beyond half the shorter side would turn the mask's bands negative.
    readonly property real maskRadius: Math.max(0, Math.min(radius, width / 2, height / 2))

    function aligns(flags) {
        return (radiusCorners & flags) === flags
    }

    Component.onCompleted: Qt.callLater(() => root.state = "normal")

    MouseStateArea {
        active: root.enableMouse
        onHostEntered: root.entered()
        onHostExited: root.exited()
        onHostPressed: root.pressed()
        onHostReleased: root.released()
        onHostClicked: root.clicked()
    }

    Loader {
        id: srcItem
        anchors.fill: parent
        visible: false
        sourceComponent: root.contentItem
        state: root.state
        enabled: root.enabled
    }

    Item {
        id: maskItem
        anchors.fill: parent
        visible: false

        Repeater {
            model: {
                const W = root.width, H = root.height, r = root.maskRadius
                return [
                    { x: 0, y: r, w: W, h: H - 2 * r, round: false },
                    { x: r, y: 0, w: W - 2 * r, h: H, round: false },
                    { x: 0, y: 0, w: 2 * r, h: 2 * r, round: root.aligns(Qt.AlignLeft | Qt.AlignTop) },
                    { x: W - 2 * r, y: 0, w: 2 * r, h: 2 * r, round: root.aligns(Qt.AlignRight | Qt.AlignTop) },
                    { x: 0, y: H - 2 * r, w: 2 * r, h: 2 * r, round: root.aligns(Qt.AlignLeft | Qt.AlignBottom) },
                    { x: W - 2 * r, y: H - 2 * r, w: 2 * r, h: 2 * r, round: root.aligns(Qt.AlignRight | Qt.AlignBottom) }
                ]
            }
            delegate: Rectangle {
                required property var modelData
                x: modelData.x
                y: modelData.y
                width: modelData.w
                height: modelData.h
                radius: modelData.round ? root.maskRadius : 0
                color: "black"
            }
        }
    }

    Rectangle {
        id: maskItemRect
        anchors.fill: parent
        radius: root.radius
        smooth: true
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        source: srcItem
        maskSource: root.radiusCorners === root.defaultCorners ? maskItemRect : maskItem
        antialiasing: true
    }
}
