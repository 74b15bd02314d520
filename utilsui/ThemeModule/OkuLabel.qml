import QtQuick
import QtQuick.Templates as T
import KorvantaUtilsUI

// A text on a rounded, tinted ground.
T.Label {
    id: control

    property color backgroundColor: OkuTheme.contrastMediumLowColor
    property int radius: OkuTheme.radiusS
    color: OkuTheme.textColor
    font.pixelSize: OkuTheme.fontSizeTiny
    font.family: OkuTheme.currentFontFamily
    property color borderColor: OkuTheme.borderLowColor
    property int borderWidth: 0
    verticalAlignment: Text.AlignVCenter
    background: Rectangle {
        color: control.backgroundColor
        radius: control.radius
        border.color: control.borderColor
        border.width: control.borderWidth
    }
    padding: 6
    topPadding: 0
    bottomPadding: 0
}
