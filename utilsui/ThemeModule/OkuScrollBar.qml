import QtQuick
import QtQuick.Templates as T
import KorvantaUtilsUI

// A thin scroll bar whose handle shows while the view moves or the bar is used, and fades out
// a while after.
T.ScrollBar {
    id: control

    property int itemSize: 4

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: interactive ? 1 : 2
    visible: policy !== T.ScrollBar.AlwaysOff
    minimumSize: orientation === Qt.Horizontal ? Math.max(height / width, 0.1) : Math.max(width / height, 0.1)

    contentItem: Rectangle {
        readonly property color cNormal: OkuTheme.currentTheme === 1 ? "#33000000" : "#2B343B"
        readonly property color cActive: OkuTheme.currentTheme === 1 ? "#99000000" : "#475159"
        implicitWidth: control.itemSize
        implicitHeight: control.itemSize
        radius: (control.orientation === Qt.Horizontal ? implicitHeight : implicitWidth) / 2
        color: control.pressed || (control.interactive && control.hovered) ? cActive : cNormal
        opacity: 0.0
    }
    background: Rectangle {
        implicitWidth: control.itemSize
        implicitHeight: control.itemSize
        color: "transparent"
        opacity: 0.0
    }

    states: State {
        name: "active"
        when: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1.0)
    }
    transitions: [
        Transition {
            to: "active"
            NumberAnimation { targets: [control.contentItem, control.background]; property: "opacity"; to: 1.0 }
        },
        Transition {
            from: "active"
            SequentialAnimation {
                PropertyAction { targets: [control.contentItem, control.background]; property: "opacity"; value: 1.0 }
                PauseAnimation { duration: 2450 }
                NumberAnimation { targets: [control.contentItem, control.background]; property: "opacity"; to: 0.0 }
            }
        }
    ]
}
