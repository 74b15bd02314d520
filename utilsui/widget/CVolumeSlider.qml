import QtQuick
import QtQuick.Templates as T

// A 0 to 100 slider drawn as a thin two-part line with an image handle; pressing shows the
// value in a bubble above the handle.
T.Slider {
    id: root

    property int lineHight: 2
    property bool enableBehavior: true


    from: 0
    to: 100
    value: 0
    stepSize: 1
    padding: 8

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)

    background: Item {
        x: root.leftPadding
        y: root.topPadding
        width: root.availableWidth
        height: root.availableHeight
        transform: Scale {
            origin.x: root.availableWidth / 2
            xScale: root.horizontal && root.mirrored ? -1 : 1
        }

        CRectangle {
            x: root.horizontal ? 0 : (parent.width - width) / 2
            y: root.horizontal ? (parent.height - height) / 2 : 0
            width: root.horizontal ? parent.width : root.lineHight
            height: root.horizontal ? root.lineHight : parent.height
            groupName: "slider_volume_bg"
        }

        CRectangle {
            x: root.horizontal ? 0 : (parent.width - width) / 2
            y: root.horizontal ? (parent.height - height) / 2 : root.visualPosition * parent.height
            width: root.horizontal ? root.position * parent.width : root.lineHight
            height: root.horizontal ? root.lineHight : root.position * parent.height
            groupName: "slider_volume_groove_bg"
            Behavior on width {
                enabled: root.horizontal && root.enableBehavior
                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }
    }

    handle: CImage {
        x: root.horizontal ? root.leftPadding + root.visualPosition * (root.availableWidth - 16)
                           : root.leftPadding + (root.availableWidth - width) / 2
        y: root.horizontal ? root.topPadding + (root.availableHeight - height) / 2
                           : root.topPadding + root.visualPosition * (root.availableHeight - 16)
        width: 16
        height: 16
        groupName: root.hovered ? "slider_handle_hover" : "slider_handle"

        HoverHandler {
            cursorShape: root.pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        }

        CValueTips {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.top
            anchors.bottomMargin: 4
            visible: root.pressed
            text: String(root.value)
        }
    }
}
