import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import KorvantaUtilsUI

// A white pop-up menu panel holding a column of rows; the rows are buttons, so a click does not
// close the menu by itself.
T.Menu {
    id: control

    property int backgroundImplicitWidth: 140
    property color backgroundColor: OkuTheme.popupBackgroundColor

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding + 2 * margins)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding + 2 * margins)
    margins: 8
    overlap: 1

    delegate: OkuMenuItem {}

    contentItem: ColumnLayout {
        anchors.fill: parent
        anchors.margins: control.margins
        Repeater {
            model: control.contentModel
        }
    }

    background: Rectangle {
        implicitWidth: control.backgroundImplicitWidth
        implicitHeight: 40
        color: control.backgroundColor
        border.width: 1
        border.color: OkuTheme.borderColor
        radius: OkuTheme.radiusL
    }
}
