import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// A question or notice in a light, application-modal window of its own; each answer gives one
// of accepted, rejected or messageClosed and then closes the window.
OkuWindow {
    id: box

    width: 460 + 16 + 2 * margins
    height: Math.floor(Math.max(body.implicitHeight, 131) + 2 * margins)
    lightStyle: true
    flags: Qt.Window | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal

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
    property var customData

    signal accepted()
    signal rejected()
    signal messageClosed()

    function open() {
        show()
        raise()
    }
    function accept() {
        accepted()
        close()
    }
    function reject() {
        rejected()
        close()
    }
    function messageClose() {
        messageClosed()
        close()
    }

    OkuMessageBoxItem {
        id: body
        anchors.fill: parent
        anchors.margins: box.margins
        dragTarget: box
        onAcceptClicked: box.accept()
        onRejectClicked: box.reject()
        onCloseClicked: box.messageClose()
    }
}
