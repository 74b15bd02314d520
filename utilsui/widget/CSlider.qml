import QtQuick
import QtQuick.Controls

// A slider whose track, filled part and round handle take their look from theme groups; the
// handle grows while the slider is hovered or pressed.
Slider {
    id: root

    property int grooveSize: 3
    property int handleRaius: -1
    property int normalHandleWidth: 9
    property int normalHandleHeight: 9
    property int activeHandleWidth: 9
    property int activeHandleHeight: 9
    readonly property bool isHover: hovered || pressed
    property int handelWidth: isHover ? activeHandleWidth : normalHandleWidth
    property int handelHeight: isHover ? activeHandleHeight : normalHandleHeight
    property int handleOffsetRate: visualPosition <= 0 ? 1 : (visualPosition >= 1 ? -1 : 0)
    property string sliderBgGroupName: "slider_bg"
    property string sliderHandleBgGroupName: "slider_handle_bg"
    property string sliderGrooveBgGroupName: "slider_groove_bg"
    property string sliderGrooveFillGroupName: "transparent_bg"
    property alias handleRect: handleRectangle

    readonly property real handleRadius: handleRaius >= 0 ? handleRaius : handelWidth / 2

    signal handleHovered(bool isHover)

    from: 0
    to: 100

    background: Item {
        width: root.width
        height: root.height

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            propagateComposedEvents: true
            cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
            onPressed: (mouse) => mouse.accepted = false
        }

        CRectangle {
            anchors.centerIn: parent
            width: root.horizontal ? parent.width : root.grooveSize
            height: root.horizontal ? root.grooveSize : parent.height
            radius: root.grooveSize / 2
            groupName: root.sliderBgGroupName
            state: root.isHover ? "hover" : "normal"
        }

        ERoundShape {
            radius: root.grooveSize / 2
            x: root.horizontal ? 0 : (parent.width - width) / 2
            y: root.horizontal ? (parent.height - height) / 2 : parent.height - height
            width: root.horizontal ? root.visualPosition * parent.width : root.grooveSize
            height: root.horizontal ? root.grooveSize : (1 - root.visualPosition) * parent.height
            contentItem: Component {
                Item {
                    CRectangle {
                        id: fill
                        anchors.fill: parent
                        radius: root.grooveSize / 2
                        groupName: root.sliderGrooveBgGroupName
                    }
                    // A sibling, not a child: an effect inside its own source would sample itself.
                    CLinearGradient {
                        anchors.fill: fill
                        source: fill
                        groupName: root.sliderGrooveFillGroupName
                    }
                }
            }
        }

        CRectangle {
            id: handleRectangle
            width: root.handelWidth
            height: root.handelHeight
            radius: root.handleRadius
            groupName: root.sliderHandleBgGroupName
            x: root.horizontal
               ? root.visualPosition * parent.width + (root.handleRadius / 2) * root.handleOffsetRate - width / 2
               : (parent.width - width) / 2
            y: root.horizontal
               ? (parent.height - height) / 2
               : root.visualPosition * parent.height + (root.handleRadius / 2) * root.handleOffsetRate - height / 2
            scale: root.isHover ? 1.3 : 1
            Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onPressed: (mouse) => mouse.accepted = false
                onEntered: root.handleHovered(true)
                onExited: root.handleHovered(false)
            }
        }
    }

    // The base's handle only carries the handle's size; the drawn handle lies in the background.
    handle: Item {
        implicitWidth: root.handelWidth
        implicitHeight: root.handelHeight
    }
}
