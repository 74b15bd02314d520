import QtQuick

// An on/off switch: a pill-shaped themed track and a white knob that slides in 300 ms. It
// shows what its owner sets and only reports the click.
Item {
    id: root

    property bool isChecked: false

    signal clickSwitch()
    signal entered()
    signal exited()

    width: 40
    height: 24

    CRectangle {
        anchors.fill: parent
        groupName: root.isChecked ? "switch_on_bg" : "switch_off_bg"
        radius: height / 2
        enableMouse: true
        onClicked: root.clickSwitch()
        onEntered: root.entered()
        onExited: root.exited()
    }

    Rectangle {
        id: knob
        width: root.height - 4
        height: width
        radius: width / 2
        anchors.verticalCenter: parent.verticalCenter
        color: "#FFFFFF"
        x: root.isChecked ? root.width - 2 - width : 2
        Behavior on x {
            enabled: knobMotion.ready
            NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
        }
    }
    // The knob starts in place; only later changes move it.
    QtObject {
        id: knobMotion
        property bool ready: false
    }
    Component.onCompleted: knobMotion.ready = true
}
