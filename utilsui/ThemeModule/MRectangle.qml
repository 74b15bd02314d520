import QtQuick
import KorvantaUtilsUI

// A rectangle whose fill, border and opacity follow a normal, hover, press or disable state.
Rectangle {
    id: rect

    property bool forbidden: false
    property bool enableMouse: false
    property bool enableAnimation: false
    property string normalBgColor: ""
    property string hoverBgColor: ""
    property string pressBgColor: ""
    property string disableBgColor: ""
    property string normalBorderColor: ""
    property string hoverBorderColor: ""
    property string pressBorderColor: ""
    property string disableBorderColor: ""
    property real normalOpacity: 1.0
    property real hoverOpacity: 1.0
    property real pressOpacity: 1.0
    property real disableOpacity: 1.0
    property int borderWidth: normalBorderColor !== "" || hoverBorderColor !== "" || pressBorderColor !== ""
                              || disableBorderColor !== "" ? 1 : 0

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    state: "normal"
    color: MStateRule.orElse(MStateRule.pick(enabled, state, normalBgColor, hoverBgColor, pressBgColor, disableBgColor),
                             "transparent")
    border.width: borderWidth
    border.color: MStateRule.orElse(MStateRule.pick(enabled, state, normalBorderColor, hoverBorderColor,
                                                    pressBorderColor, disableBorderColor), "transparent")
    opacity: !enabled ? disableOpacity
           : state === "normal" ? normalOpacity : state === "hover" ? hoverOpacity
           : state === "press" ? pressOpacity : state === "disable" ? disableOpacity : 1

    Behavior on color {
        enabled: rect.enableAnimation
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    MStateMouseArea {
        target: rect
        forbidden: rect.forbidden
    }
}
