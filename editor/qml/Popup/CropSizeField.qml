import QtQuick
import KorvantaUtilsUI

// A size in source pixels: shows the rectangle's size while it is not being typed in, reports
// each typed text while focused and the final text when the focus leaves.
Rectangle {
    id: field

    property int shownValue: 0
    readonly property alias input: input

    signal typed(string text, bool leaving)

    width: 100
    height: 36
    radius: 8
    color: "#FFF0F0F0"
    border.width: hover.hovered || input.activeFocus ? 1 : 0
    border.color: "#FF3B76FF"

    HoverHandler { id: hover }

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 14
        font.family: OkuTheme.currentFontFamily
        color: OkuTheme.contrastAltHighColor
        selectByMouse: true
        validator: IntValidator { bottom: 0; top: 100000000 }
        text: field.shownValue
        onTextEdited: if (activeFocus) field.typed(text, false)
        onActiveFocusChanged: {
            if (!activeFocus) {
                field.typed(text, true)
                text = Qt.binding(() => String(field.shownValue))
            }
        }
    }
}
