import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QtQuick.Templates as T
import KorvantaUtilsUI

// A one-pixel divider between menu rows.
T.MenuSeparator {
    id: control

    property int backgroundImplicitWidth: 100
    // A line in the theme's faint contrast colour vanishes on a white menu: light pop-ups use
    // their own separator grey.
    readonly property bool inLightPopup: OkuTheme.isLight(Window.window, false, control.parent)

    Layout.fillWidth: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    topPadding: 4
    bottomPadding: 4

    contentItem: Rectangle {
        implicitWidth: control.backgroundImplicitWidth
        implicitHeight: 1
        color: control.inLightPopup ? OkuTheme.popupSplitLineColor : OkuTheme.contrastMediumColor
    }
    background: Rectangle {
        color: "transparent"
    }
}
