import QtQuick
import Qt5Compat.GraphicalEffects

// A selectable box: a themed cover shrinks to half size over a gradient fill when selected
// and grows back when not. It shows what its owner sets and only reports the click.
Item {
    id: root

    property string bgGroupName: "anim_checkbox_bg"
    property string fillGroupName: "checkbox_fill_bg"
    property string animSelectConverGroupName: "anim_checkbox_select_cover"
    property string animUnSelectConverGroupName: "anim_checkbox_unselect_cover"
    property int animDuration: 200
    property bool select: false

    signal clicked()

    function choose() { select = true }
    function unchoose() { select = false }

    // A quick toggle stops the other animation, so the cover always ends where select says.
    onSelectChanged: {
        if (select) {
            scaleAnimZoomOut.stop()
            scaleAnimZoomIn.restart()
        } else {
            scaleAnimZoomIn.stop()
            scaleAnimZoomOut.restart()
        }
    }
    Component.onCompleted: if (select) scaleAnimZoomIn.start()

    // The background and its gradient fill, clipped together to the background's radius.
    Item {
        anchors.fill: parent
        layer.enabled: background.radius > 0
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: background.width
                height: background.height
                radius: background.radius
            }
        }

        CRectangle {
            id: background
            anchors.fill: parent
            groupName: root.bgGroupName
            enableMouse: true
            onClicked: root.clicked()
        }
        // A sibling, not a child: an effect inside its own source would sample itself.
        CLinearGradient {
            anchors.fill: background
            source: background
            groupName: root.fillGroupName
        }
    }

    CRectangle {
        id: cover
        anchors.centerIn: parent
        width: root.width
        height: root.height
        radius: background.radius
        z: 1
        scale: 1
        enableMouse: true
        groupName: root.select ? root.animSelectConverGroupName : root.animUnSelectConverGroupName
        onClicked: root.clicked()
    }

    NumberAnimation {
        id: scaleAnimZoomIn
        target: cover
        property: "scale"
        to: 0.5
        duration: root.animDuration
        easing.type: Easing.InOutQuad
    }
    NumberAnimation {
        id: scaleAnimZoomOut
        target: cover
        property: "scale"
        to: 1
        duration: root.animDuration
        easing.type: Easing.InOutQuad
    }
}
