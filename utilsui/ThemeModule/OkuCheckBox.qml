import QtQuick
import QtQuick.Templates as T
import KorvantaUtilsUI

// The themed check box; a click never produces the partial state.
T.CheckBox {
    id: control

    property bool indicatorVisible: true
    property int indicatorSize: 16

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 8
    font.pixelSize: OkuTheme.fontSizeTiny
    nextCheckState: function() { return checkState === Qt.Checked ? Qt.Unchecked : Qt.Checked }

    indicator: OkuCheckIndicator {
        visible: control.indicatorVisible
        implicitWidth: control.indicatorSize
        implicitHeight: control.indicatorSize
        control: control
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
    }

    contentItem: OkuText {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        opacity: control.enabled ? 1.0 : 0.2
    }
}
