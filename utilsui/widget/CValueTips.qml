import QtQuick

// The small value bubble over a slider's handle; its lowest 6 pixels are the pointer.
CImage {
    id: root

    property alias text: label.text

    groupName: "export_value_tips_image"
    width: 34
    height: 28

    CTextView {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: parent.height - 6
        groupName: "export_value_tips_text"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
