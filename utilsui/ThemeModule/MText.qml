import QtQuick
import KorvantaUtilsUI

// A text whose colour follows a normal, hover, press or disable state.
Text {
    id: text

    property bool enableMouse: false
    property bool enableAnimation: false
    readonly property alias mouseArea: area
    property string normalColor: ""
    property string hoverColor: ""
    property string pressColor: ""
    property string disableColor: ""

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    state: "normal"
    color: MStateRule.pick(enabled, state, normalColor, hoverColor, pressColor, disableColor)

    Behavior on color {
        enabled: text.enableAnimation
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    MStateMouseArea {
        id: area
        target: text
    }
}
