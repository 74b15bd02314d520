import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// The round mark of a check box: an outline, or blue with a check glyph when checked.
Rectangle {
    id: indicator

    property Item control
    readonly property bool inLightWindow: OkuTheme.isLight(Window.window, true, indicator)
    readonly property bool partiallyChecked: control && control.checkState === Qt.PartiallyChecked

    implicitWidth: 16
    implicitHeight: 16
    color: control && control.checked ? OkuTheme.blueColor : "transparent"
    border.width: control && control.checked ? 0 : 1
    border.color: !control || !control.enabled ? (inLightWindow ? "#33000000" : OkuTheme.contrastAltLowColor)
                : control.hovered || control.down ? (inLightWindow ? "#80000000" : OkuTheme.contrastAltHighColor)
                : (inLightWindow ? "#4D000000" : OkuTheme.contrastAltLowColor)
    radius: OkuTheme.radiusS

    OkuFontText {
        objectName: "checkGlyph"
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        text: "\ue606"
        visible: indicator.control && indicator.control.checkState === Qt.Checked
        color: indicator.control && !indicator.control.enabled ? OkuTheme.contrastAltLowColor
                                                               : OkuTheme.contrastAltHighColor
    }
    Rectangle {
        objectName: "partialMark"
        anchors.fill: parent
        anchors.margins: 4
        radius: 2
        color: OkuTheme.purpleColorHigh
        visible: indicator.partiallyChecked
    }
}
