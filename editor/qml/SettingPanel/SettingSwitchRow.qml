import QtQuick
import KorvantaUtilsUI

// A label with a switch at the right; the switch shows `checked` and reports a click, the
// caller decides what the click changes.
Item {
    id: row

    property alias text: label.text
    property bool checked: false
    readonly property alias switchItem: toggle
    signal toggled()

    width: parent ? parent.width : 0
    height: 32

    OkuText {
        id: label
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: toggle.left
        anchors.rightMargin: 8
    }
    MSwitch {
        id: toggle
        objectName: "switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        isChecked: row.checked
        nocheckedBackgroundColor: "#FFC9CDD4"
        enabled: row.enabled
        onCheckedChanged: row.toggled()
    }
}
