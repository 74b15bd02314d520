import QtQuick
import QtQuick.Templates as T
import KorvantaUtilsUI

// A rounded, bordered tip centred above the item it describes. Callers' texts are shown as
// they are, never interpreted as markup.
T.ToolTip {
    id: control

    property int maxWidth: 300
    property int textHAlignment: Text.AlignLeft
    property int textVAlignment: Text.AlignVCenter
    property color color: OkuTheme.textColor
    property color backgroundColor: OkuTheme.aideAltMediumHightColor

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 10
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding, 20)
    margins: 4
    padding: 8
    topPadding: 3
    bottomPadding: 3
    font.pixelSize: 12
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent
    delay: 500
    timeout: -1

    contentItem: Item {
        implicitWidth: Math.min(control.maxWidth, label.implicitWidth)
        implicitHeight: label.implicitHeight
        // The pop-up places this item in its padded area; the label adds the vertical padding
        // once more so that short tips get some air above and below.
        OkuText {
            id: label
            anchors.fill: parent
            topPadding: control.topPadding
            bottomPadding: control.bottomPadding
            text: control.text
            font: control.font
            wrapMode: Text.WrapAnywhere
            horizontalAlignment: control.textHAlignment
            verticalAlignment: control.textVAlignment
            textFormat: Text.PlainText
            elide: Text.ElideNone
            color: control.color
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: control.backgroundColor
            radius: OkuTheme.radiusS
            border.width: 1
            border.color: OkuTheme.contrastMediumColor
        }
    }
}
