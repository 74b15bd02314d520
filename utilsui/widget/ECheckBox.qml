import QtQuick

// A check box drawn as one themed picture (unchecked, checked or half). It shows what its
// owner sets and only reports the click.
Item {
    id: root

    property bool forbidden: false
    property bool half: false
    property bool checked: false
    property string noCheckedGroupName: "checkbox_no_checked"
    property string hasCheckedGroupName: "checkbox_has_checked"
    property string halfCheckedGroupName: "checkbox_half_checked"

    signal clicked()
    signal entered()
    signal exited()

    CImage {
        anchors.centerIn: parent
        enableMouse: true
        enabled: root.enabled
        forbidden: root.forbidden
        groupName: root.half ? root.halfCheckedGroupName
                             : (root.checked ? root.hasCheckedGroupName : root.noCheckedGroupName)
        onClicked: root.clicked()
        onEntered: root.entered()
        onExited: root.exited()
    }
}
