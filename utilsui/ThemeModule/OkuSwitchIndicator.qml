import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// The pill track and sliding knob of a switch.
Item {
    id: indicator

    property Item control
    readonly property bool inLightWindow: OkuTheme.isLight(Window.window, true, indicator)

    implicitWidth: 36
    implicitHeight: 20

    Rectangle {
        objectName: "track"
        anchors.fill: parent
        radius: height / 2
        color: !indicator.control || !indicator.control.enabled
               ? (indicator.inLightWindow ? "#0D000000" : OkuTheme.contrastMediumHighColor)
               : indicator.control.pressed ? OkuTheme.systemAltColor
               : indicator.control.checked ? OkuTheme.blueColor
               : (indicator.inLightWindow ? "#22000000" : OkuTheme.contrastMediumHighColor)
    }
    Rectangle {
        objectName: "knob"
        width: 16
        height: 16
        radius: 8
        anchors.verticalCenter: parent.verticalCenter
        color: indicator.inLightWindow ? "#FFFFFF" : OkuTheme.contrastAltHighColor
        border.width: indicator.inLightWindow ? 1 : 0
        border.color: "#22000000"
        x: Math.max(2, Math.min(parent.width - 16 - 2,
                                (indicator.control ? indicator.control.visualPosition : 0) * parent.width - 8))
        Behavior on x {
            enabled: !indicator.control || !indicator.control.pressed
            SmoothedAnimation { velocity: 200 }
        }
    }
}
