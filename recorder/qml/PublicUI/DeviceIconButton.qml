import QtQuick
import QtQuick.Controls
import KorvantaUtilsUI

// The look the device buttons share: a glyph, the current choice and a drop-down arrow.
OkuButton {
    id: control

    property int iconFontSize: 36
    property string iconFontText: ""
    property bool enableButton: false
    property string toolTipText: ""
    property string disableTips: ""
    property int tipAlignment: Qt.AlignTop
    property alias iconFont: iconText

    padding: 0
    leftPadding: 6
    rightPadding: 8
    font.pixelSize: 13
    font.weight: Font.Medium

    contentItem: Row {
        spacing: 4
        OkuFontText {
            id: iconText
            objectName: "deviceGlyph"
            x: 6
            width: 36
            height: 36
            anchors.verticalCenter: parent.verticalCenter
            text: control.iconFontText
            font.pixelSize: control.iconFontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: control.enableButton ? "#000000" : "#B3B3B3"
        }
        OkuText {
            objectName: "deviceText"
            width: Math.max(0, control.availableWidth - iconText.width - arrow.width - 16 - 2 * parent.spacing)
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            elide: Text.ElideRight
            color: "#000000"
        }
        OkuFontText {
            id: arrow
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "\ue607"
            font.pixelSize: 16
            color: "#4D4D4D"
        }
    }

    background: MouseArea {
        id: area
        hoverEnabled: true
        enabled: control.enabled
        cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: control.clicked()
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "#14000000"
            visible: area.pressed || area.containsMouse
        }
        OkuToolTipTriangle {
            readonly property string tip: !control.enableButton && control.disableTips !== ""
                                          ? control.disableTips : control.toolTipText
            text: tip
            alignment: control.tipAlignment
            visible: area.containsMouse && tip !== ""
        }
    }
}
