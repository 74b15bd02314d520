import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KorvantaUtilsUI

// The single-line text input: a rounded box whose border tells focus, hover and a warning.
T.TextField {
    id: control

    property bool warning: false

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 12
    topPadding: padding - 5
    bottomPadding: padding - 5
    rightPadding: padding - 4
    selectByMouse: true
    color: enabled ? OkuTheme.textColor : OkuTheme.contrastMediumHighColor
    selectionColor: OkuTheme.purpleColorHigh
    selectedTextColor: OkuTheme.textColor
    placeholderTextColor: OkuTheme.contrastAltLowColor
    verticalAlignment: TextInput.AlignVCenter
    horizontalAlignment: TextInput.AlignLeft
    font.family: OkuTheme.currentFontFamily

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        horizontalAlignment: control.horizontalAlignment
        renderType: control.renderType
        elide: Text.ElideRight
        visible: !control.length && !control.preeditText
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
    }

    background: Rectangle {
        implicitWidth: 60
        implicitHeight: 32
        radius: OkuTheme.radiusM
        border.width: 1
        color: OkuTheme.backgroundHighColor
        border.color: !control.enabled ? OkuTheme.borderColor
                    : control.warning ? OkuTheme.redColor
                    : control.activeFocus ? OkuTheme.mainColor
                    : control.hovered ? OkuTheme.borderLowColor : OkuTheme.borderColor
    }
}
