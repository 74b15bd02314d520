import QtQuick
import KorvantaUtilsUI

// One icon of the glyph font, named by its code point.
OkuText {
    text: "\ue6af"
    font.family: "iconfont"
    font.pixelSize: OkuTheme.fontSizeSmall
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
