import QtQuick
import KorvantaUtilsUI

// A glyph button with a tool tip above it while the pointer rests on it.
OkuFontButton {
    id: root

    property string toolTipText: ""
    property bool toolTipValid: true

    OkuToolTip {
        text: root.toolTipText
        visible: root.toolTipValid && root.enabled && root.button.hovered && !root.button.down
                 && root.toolTipText !== ""
    }
}
