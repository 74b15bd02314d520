import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// A flat button with an optional glyph, an optional picture and a label in one row.
OkuButton {
    id: control

    property string fontIcon: ""
    property int fontSize: 20
    property alias wrapMode: label.wrapMode
    property alias fontIconText: glyph
    property color textColor: !enabled ? (inLightWindow ? "#33000000" : OkuTheme.systemAltMediumColor)
                                       : (inLightWindow ? OkuTheme.popupTextColor : OkuTheme.textColor)

    radius: 8
    backgroundColor: checked || hovered ? (inLightWindow ? "#14000000" : OkuTheme.contrastMediumLowColor)
                                        : "transparent"
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0

    contentItem: RowLayout {
        anchors.fill: parent
        anchors.leftMargin: control.leftPadding
        anchors.rightMargin: control.rightPadding
        spacing: control.spacing
        OkuFontText {
            id: glyph
            text: control.fontIcon
            font.pixelSize: control.fontSize
            color: label.color
            visible: control.fontIcon !== ""
        }
        Image {
            source: control.icon.source
            sourceSize: Qt.size(control.icon.width, control.icon.height)
            visible: String(control.icon.source) !== ""
        }
        OkuText {
            id: label
            objectName: "label"
            text: control.text
            font: control.font
            color: control.textColor
            Layout.fillWidth: true
        }
    }

    Component.onCompleted: {
        states.push(homeLeft)
        states.push(purple)
    }
    State {
        id: homeLeft
        name: "HomeLeftButton"
        PropertyChanges {
            target: control
            backgroundColor: control.checked ? OkuTheme.contrastMediumLowColor
                           : control.hovered ? "#0AFFFFFF" : "transparent"
            textColor: control.down ? OkuTheme.contrastAltColor : OkuTheme.textColor
        }
    }
    State {
        id: purple
        name: "purple"
        PropertyChanges {
            target: control
            backgroundColor: !control.enabled ? OkuTheme.textAltColor
                           : control.down ? OkuTheme.purpleColorHigh2
                           : control.hovered ? OkuTheme.purpleColor : OkuTheme.purpleColorHigh
            textColor: control.down ? OkuTheme.contrastAltColor : OkuTheme.textColor
        }
    }
}
