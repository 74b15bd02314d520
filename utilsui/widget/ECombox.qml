import QtQuick

// The closed face of a combo box: a themed pill with the text on the left and a themed arrow
// on the right; its width follows the text between minWidth and maxWidth, beyond which the
// text is elided.
Item {
    id: root

    property int minWidth: 0
    property int maxWidth: 10000
    property int arrowRotation: 0
    property alias text: visibleText.text
    property alias bgGroupName: background.groupName
    property alias iconGroupName: arrow.groupName
    property int txtLeftEdgeGap: 14
    property int bgRadius: 0

    signal clicked()
    signal entered()
    signal exited()

    width: Math.min(Math.max(background.fullWidth, minWidth), maxWidth)

    CRectangle {
        id: background
        anchors.fill: parent
        enableMouse: true
        enableAnimation: false
        groupName: "combox_bg"
        radius: root.bgRadius <= 0 ? height / 2 : root.bgRadius

        property int fullWidth: Math.trunc(root.txtLeftEdgeGap + measure.contentWidth + 10 + 14 + 12)
        property int isOverMaxWidth: fullWidth > root.maxWidth ? 1 : 0

        onClicked: root.clicked()
        onEntered: root.entered()
        onExited: root.exited()
    }

    CTextView {
        id: visibleText
        anchors.left: parent.left
        anchors.leftMargin: root.txtLeftEdgeGap
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.verticalCenter: parent.verticalCenter
        groupName: "combox_text"
        state: background.state
        enabled: background.enabled
        elide: background.isOverMaxWidth ? Text.ElideRight : Text.ElideNone
    }

    CTextView {
        id: measure
        visible: false
        text: visibleText.text
        groupName: "combox_text"
    }

    CImage {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        groupName: "combox_arrow_btn"
        rotation: root.arrowRotation
        state: background.state
        enabled: background.enabled
        visible: visibleText.text !== ""
    }
}
