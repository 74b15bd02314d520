import QtQuick
import KorvantaUtilsUI

// A question or notice in a modal pop-up over the window that declares it.
OkuPopup {
    id: popup

    width: 460 + 16
    height: Math.max(body.implicitHeight, 131) + 2 * contentMargins
    backgroundColor: OkuTheme.popupBackgroundColor
    borderColor: OkuTheme.popupBorderColor

    property alias centerBoxItem: body
    property alias cancelButtonVisible: body.cancelButtonVisible
    property alias subMessage: body.subMessage
    property alias cancelText: body.cancelText
    property alias acceptText: body.acceptText
    property alias messageText: body.messageText
    property alias subMessageText: body.subMessageText
    property alias iconSource: body.imageSource
    property alias isSetOpacity: body.isSetOpacity
    property alias imageSource: body.imageSource
    property alias acceptButton: body.acceptButton
    property alias closeButtonIsReject: body.closeButtonIsReject

    contentItem: Item {
        OkuMessageBoxItem {
            id: body
            anchors.centerIn: parent
            width: parent.width - 2 * popup.contentMargins
            height: implicitHeight
            onAcceptClicked: popup.accept()
            onRejectClicked: popup.reject()
        }
    }
}
