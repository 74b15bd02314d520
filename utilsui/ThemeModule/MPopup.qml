import QtQuick
import QtQuick.Templates as T
import KorvantaUtilsUI

// A pop-up in the fixed pop-up colours that fades and rises into place, with a dimming layer
// that can be limited to a centred rounded rectangle.
T.Popup {
    id: popup

    property int radiusBorder: 12
    property int animationTime: 200
    property int radiusModalBg: 12
    property int widthModalBg: 0
    property int heightModalBg: 0
    property string bgColor: OkuTheme.popupBackgroundColor
    property string bgBorderColor: OkuTheme.popupBorderColor

    topPadding: 0
    bottomPadding: 0
    rightPadding: 0
    leftPadding: 0

    contentChildren: [
        Item {
            id: enterState
            property bool isEnter: false
        }
    ]

    background: Item {
        MRectangle {
            anchors.fill: parent
            normalBgColor: popup.bgColor
            normalBorderColor: popup.bgBorderColor
            borderWidth: 1
            radius: popup.radiusBorder
        }
    }

    T.Overlay.modal: Item {
        Rectangle {
            objectName: "dimming"
            anchors.centerIn: parent
            width: popup.widthModalBg !== 0 ? popup.widthModalBg : parent.width
            height: popup.heightModalBg !== 0 ? popup.heightModalBg : parent.height
            radius: popup.radiusModalBg
            color: "#80000000"
            opacity: enterState.isEnter ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: popup.animationTime; easing.type: Easing.InOutQuad }
            }
        }
    }
    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: popup.animationTime }
            NumberAnimation { property: "y"; from: popup.y + 8; to: popup.y; duration: popup.animationTime }
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: popup.animationTime }
    }

    onAboutToShow: enterState.isEnter = true
    onAboutToHide: enterState.isEnter = false

    Component.onCompleted: {
        if (widthModalBg > 0 || heightModalBg > 0) {
            parent = T.Overlay.overlay
            if (parent) {
                x = Math.round((parent.width - width) / 2)
                y = Math.round((parent.height - height) / 2)
            }
        }
    }
}
