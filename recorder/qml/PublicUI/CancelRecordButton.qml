import QtQuick
import KorvantaUtilsUI

// The round cancel button with a close glyph.
OkuButton {
    id: root

    width: 40
    height: 40
    padding: 0
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0

    contentItem: OkuFontText {
        text: "\ue617"
        font.pixelSize: 20
        color: "#FFFFFF"
    }
    background: Rectangle {
        radius: width / 2
        color: root.hovered || root.pressed || root.down ? "#2b3443" : OkuTheme.aideAltMediumColor
    }
}
