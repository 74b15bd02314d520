import QtQuick
import QtQuick.Templates as T
import KorvantaUtilsUI

// The themed on/off switch.
T.Switch {
    id: control

    property color color: OkuTheme.textColor

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 5
    spacing: 8
    font.pixelSize: OkuTheme.fontSizeSmall

    indicator: OkuSwitchIndicator {
        control: control
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
    }

    contentItem: OkuText {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font.pixelSize: control.font.pixelSize
        color: control.color
        opacity: control.enabled ? 1.0 : 0.2
    }
}
