import QtQuick
import KorvantaUtilsUI

// The round close, minimise and maximise or restore buttons; their glyphs show while the
// pointer is anywhere over the group.
Item {
    id: root

    property bool isShowMinimizeBtn: false
    property bool isShowMaximizeBtn: false
    property bool isMaximizeState: false
    signal closeClicked()
    signal minimizeClicked()
    signal maximizeClicked()
    signal restoreClicked()

    property bool __hovered: false

    implicitWidth: row.implicitWidth
    implicitHeight: 16
    width: implicitWidth
    height: implicitHeight

    component WindowButton: CRectangle {
        id: face
        property string glyphGroup
        width: 16
        height: 16
        enableMouse: true
        anchors.verticalCenter: parent.verticalCenter
        CImage {
            groupName: face.glyphGroup
            anchors.centerIn: parent
            visible: root.__hovered
        }
    }

    Row {
        id: row
        spacing: 8
        WindowButton {
            objectName: "closeButton"
            groupName: "system_close_btn_bg"
            glyphGroup: "system_close_icon"
            onClicked: root.closeClicked()
        }
        WindowButton {
            objectName: "minimizeButton"
            groupName: "system_minimize_btn_bg"
            glyphGroup: "system_minimize_icon"
            visible: root.isShowMinimizeBtn
            onClicked: root.minimizeClicked()
        }
        WindowButton {
            objectName: "maximizeButton"
            groupName: "system_maximize_btn_bg"
            glyphGroup: "system_maximize_icon"
            visible: root.isShowMaximizeBtn && !root.isMaximizeState
            onClicked: root.maximizeClicked()
        }
        WindowButton {
            objectName: "restoreButton"
            groupName: "system_restore_btn_bg"
            glyphGroup: "system_restore_icon"
            visible: root.isShowMaximizeBtn && root.isMaximizeState
            onClicked: root.restoreClicked()
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        propagateComposedEvents: true
        onEntered: root.__hovered = true
        onExited: root.__hovered = false
        onPressed: mouse => mouse.accepted = false
    }
}
