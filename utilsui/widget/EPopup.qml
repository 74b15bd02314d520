import QtQuick
import QtQuick.Controls

// A pop-up with a themed rounded background and shadow, a short fade-and-rise on opening, a
// fade on closing and, while modal, a rounded half-transparent dim of its own.
Popup {
    id: root

    property string bgGroupName: "popup_dialog_bg"
    property string shadowGroupName: "popup_bg"
    property int radiusBorder: 12
    property int animationTime: 200
    property int radiusModalBg: 12
    property int widthModalBg: 0
    property int heightModalBg: 0

    QtObject {
        id: priv
        property bool open: false
    }

    topPadding: 0
    bottomPadding: 0
    leftPadding: 0
    rightPadding: 0

    onAboutToShow: priv.open = true
    onAboutToHide: priv.open = false

    background: Item {
        CRectangle {
            id: bgRect
            anchors.fill: parent
            groupName: root.bgGroupName
            radius: root.radiusBorder
        }
        CDropShadow {
            anchors.fill: bgRect
            source: bgRect
            groupName: root.shadowGroupName
            radius: root.radiusBorder
        }
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: root.animationTime; easing.type: Easing.Linear }
            NumberAnimation { property: "y"; from: root.y + 8; to: root.y; duration: root.animationTime; easing.type: Easing.Linear }
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: root.animationTime; easing.type: Easing.Linear }
    }

    Overlay.modal: Item {
        Rectangle {
            anchors.centerIn: parent
            width: root.widthModalBg > 0 ? root.widthModalBg : parent.width
            height: root.heightModalBg > 0 ? root.heightModalBg : parent.height
            radius: root.radiusModalBg
            color: "#80000000"
            opacity: priv.open ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: root.animationTime; easing.type: Easing.InOutQuad }
            }
        }
    }
    Overlay.modeless: Rectangle {
        color: "transparent"
    }
}
