import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import KorvantaUtilsUI

// A menu row: check mark, icon glyph with a red dot, caption and tips button, plus a submenu
// arrow at the trailing edge.
OkuButton {
    id: control

    property bool enabledSubMenu: false
    property string fontText: ""
    property bool tipsHovered: tipsButton.hovered
    property alias tipsFontButton: tipsButton
    property bool tipsButtonVisible: false
    property bool customChecked: false
    property bool redDot: false
    property int iconHeight: width < 100 ? 20 : height
    property bool customCheckable: checkable
    // Only the row's own window counts here, not the windows it is transient for.
    readonly property bool inLightPopup: OkuTheme.isLight(Window.window, false, control.parent)
    property color textColor: inLightPopup ? OkuTheme.popupTextColor : OkuTheme.textColor
    property bool leftCheckedIconVisible: checkable

    Layout.fillWidth: true
    implicitWidth: Math.max(implicitBackgroundWidth, backgroundImplicitWidth,
                            row.implicitWidth + (enabledSubMenu ? arrow.width + spacing : 0))
                   + leftPadding + rightPadding
    implicitHeight: 32
    checkable: true
    spacing: 6
    font.pixelSize: OkuTheme.fontSizeTiny
    backgroundColor: enabled && (down || hovered || highlighted)
                     ? (inLightPopup ? OkuTheme.popupHoverColor : OkuTheme.aideLowColor) : "transparent"
    backgroundImplicitWidth: 100
    topPadding: 0
    bottomPadding: 0
    leftPadding: 6

    contentItem: Row {
        id: row
        readonly property real indicatorRoom: control.checkable && control.indicator
                                              ? control.indicator.width + control.spacing : 0
        readonly property real arrowRoom: control.enabledSubMenu ? arrow.width + control.spacing : 0
        clip: true
        spacing: control.spacing
        leftPadding: control.mirrored ? arrowRoom : indicatorRoom
        rightPadding: control.mirrored ? indicatorRoom : arrowRoom

        OkuFontText {
            objectName: "checkMark"
            width: 16
            height: control.iconHeight
            anchors.verticalCenter: parent.verticalCenter
            text: control.customChecked || control.checked ? "\ue606" : ""
            color: OkuTheme.blueColor
            visible: control.leftCheckedIconVisible
        }
        OkuFontText {
            objectName: "iconGlyph"
            width: height
            height: control.iconHeight
            anchors.verticalCenter: parent.verticalCenter
            text: control.fontText
            font.pixelSize: 20
            color: control.textColor
            visible: control.fontText !== ""
            Rectangle {
                objectName: "redDot"
                width: 4
                height: 4
                radius: 2
                color: OkuTheme.redColor
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: 7
                anchors.verticalCenterOffset: -7
                visible: control.redDot
            }
        }
        OkuText {
            objectName: "caption"
            text: control.text
            font: control.font
            height: control.height
            width: implicitWidth
            wrapMode: Text.WordWrap
            opacity: control.enabled ? 1 : 0.5
            color: control.textColor
        }
        OkuFontButton {
            id: tipsButton
            fontText: "\ue6ca"
            fontSize: 16
            backgroundColor: "transparent"
            color: control.textColor
            height: control.height
            visible: control.tipsButtonVisible
        }
    }

    OkuText {
        id: arrow
        objectName: "submenuArrow"
        text: "\ue607"
        font.family: "iconfont"
        font.pixelSize: OkuTheme.fontSizeSmall
        color: control.textColor
        rotation: -90
        visible: control.enabledSubMenu
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
    }
}
