import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// The kit's text: plain text in the theme's text colour, or black in a light window.
Text {
    id: root

    readonly property bool inLightWindow: OkuTheme.isLight(Window.window, true, root.parent)

    color: inLightWindow ? OkuTheme.popupTextColor : OkuTheme.textColor
    elide: Text.ElideRight
    font.pixelSize: OkuTheme.fontSizeTiny
    font.family: OkuTheme.currentFontFamily
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
    textFormat: Text.PlainText
}
