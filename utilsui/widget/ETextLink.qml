import QtQuick
import Toou2D 1.0

// A themed text holding rich-text links whose colour follows the theme (dark or not) and the
// pointer; a click on a link emits linkActivated.
CTextView {
    id: root

    property string colorLinkDarkNormal: "#C99DFF"
    property string colorLinkDarkHovered: "#7DF0FF"
    property string colorLinkDarkPressed: "#00A2B8"
    property string colorLinkLightNormal: "#080E1C"
    property string colorLinkLightHovered: "#0A84FF"
    property string colorLinkLightPressed: "#0066CD"

    QtObject {
        id: priv
        property bool pressed: false
        readonly property bool dark: TThemeManager.appTheme === "Dark"
    }

    linkColor: priv.dark
               ? (hoveredLink === "" ? colorLinkDarkNormal : (priv.pressed ? colorLinkDarkPressed : colorLinkDarkHovered))
               : (hoveredLink === "" ? colorLinkLightNormal : (priv.pressed ? colorLinkLightPressed : colorLinkLightHovered))

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPressed: priv.pressed = true
        onReleased: priv.pressed = false
        onClicked: {
            if (root.hoveredLink !== "")
                root.linkActivated(root.hoveredLink)
        }
    }
}
