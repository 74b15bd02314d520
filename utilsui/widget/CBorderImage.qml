import QtQuick
import Toou2D 1.0

// A themed nine-slice image with a centred caption; as wide as the caption needs.
BorderImage {
    id: root

    property bool enableMouse: false
    property alias groupName: binder.groupName
    property alias textGroupName: caption.groupName
    property alias text: caption.text
    property int minWidth: 0
    property int gapWidth: 0

    signal clicked()
    signal entered()
    signal exited()

    asynchronous: true
    state: "normal"
    width: Math.max(minWidth, caption.contentWidth + 2 * gapWidth)

    TThemeBinder {
        id: binder
        className: "CImage"
        state: root.enabled ? root.state : "disable"

        property alias source: root.source

        Component.onCompleted: initialize()
    }
    onGroupNameChanged: binder.initialize()

    MouseStateArea {
        active: root.enableMouse
        onHostEntered: root.entered()
        onHostExited: root.exited()
        onHostClicked: root.clicked()
    }

    CTextView {
        id: caption
        anchors.centerIn: parent
        visible: text !== ""
    }
}
