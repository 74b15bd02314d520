import QtQuick
import QtQuick.Controls

// A tool tip drawn with a themed text and background. The tool tip takes no input, so both
// parts stay in the disabled state of their groups.
ToolTip {
    id: root

    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    enabled: false
    delay: 100

    contentItem: CTextView {
        text: root.text
        groupName: "tooltip_txt"
    }
    background: CRectangle {
        groupName: "tooltip_bg"
    }
}
