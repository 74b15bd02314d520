import QtQuick

// A drawn push button: a rounded themed background under a themed gradient, an optional
// themed icon beside a themed caption, a width that follows the content, and an opacity per
// pointer state.
Item {
    id: root

    property alias buttonText: caption.text
    property alias buttonRadius: shape.radius
    property alias radiusCorners: shape.radiusCorners
    property alias btnIcon: icon
    property alias itemList: row
    property string textGroupName: "highlight_button_txt_f0s14"
    property string bgGroupName: "highlight_button_bg"
    property string fillGroupName: "highlight_button_fill"
    property int gapWidth: 20
    property int minWidth: 0
    property int vOffset: 0
    property int vTextOffset: 0
    property int iconWidth: 0
    property int iconHeight: 0
    property int iconTextGap: 0
    property string iconGroupName: ""
    property bool iconAtLeft: true
    property bool enableMouse: true
    property bool enableAnimation: false
    property real normalPpacity: 1
    property real hoverPpacity: 1
    property real pressPpacity: 1
    property real disablePpacity: 1

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    // Ends the caption's tie to the background's state before a click destroys the button.
    function willDestruction() {
        caption.state = ""
    }

    width: Math.max(minWidth, row.width + 2 * gapWidth)

    Item {
        anchors.fill: parent
        opacity: !root.enabled ? root.disablePpacity
               : shape.state === "normal" ? root.normalPpacity
               : shape.state === "hover" ? root.hoverPpacity
               : shape.state === "press" ? root.pressPpacity : 1

        ERoundShape {
            id: shape
            anchors.fill: parent
            radius: 4
            enableMouse: root.enableMouse
            enabled: root.enabled
            onClicked: root.clicked()
            onEntered: root.entered()
            onExited: root.exited()
            onPressed: root.pressed()
            onReleased: root.released()
            contentItem: Component {
                Item {
                    id: content
                    state: parent ? parent.state : ""
                    enabled: parent ? parent.enabled : true
                    CRectangle {
                        id: bg
                        anchors.fill: parent
                        state: content.state
                        enabled: content.enabled
                        groupName: root.bgGroupName
                        radius: root.buttonRadius
                        enableAnimation: root.enableAnimation
                    }
                    // A sibling, not a child: an effect inside its own source would sample itself.
                    CLinearGradient {
                        anchors.fill: bg
                        source: bg
                        state: bg.state
                        enabled: bg.enabled
                        groupName: root.fillGroupName
                    }
                }
            }
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: root.iconTextGap
            layoutDirection: root.iconAtLeft ? Qt.LeftToRight : Qt.RightToLeft
            width: caption.contentWidth + icon.width + root.iconTextGap
            height: Math.max(caption.height, icon.height)

            CImage {
                id: icon
                width: root.iconWidth
                height: root.iconHeight
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: root.vOffset
                groupName: root.iconGroupName
                state: shape.state
                enabled: shape.enabled
            }
            CTextView {
                id: caption
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: root.vTextOffset !== 0 ? root.vTextOffset : root.vOffset
                groupName: root.textGroupName
                state: shape.state
                enabled: shape.enabled
            }
        }
    }
}
