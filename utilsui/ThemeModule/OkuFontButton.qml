import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// One glyph of the glyph font on a small rounded square, with an optional caption below it.
Item {
    id: root

    property alias text: caption.text
    property color color: button.checked ? OkuTheme.purpleColor
                        : button.hovered ? OkuTheme.contrastAltHighColor : OkuTheme.contrastAltCenterColor
    property string fontText: "\ue6af"
    property int fontSize: 28
    property bool addMargins: true
    property int iconBackgourndSize: addMargins ? fontSize + 4 : fontSize
    property int pixelSize: OkuTheme.fontSizeMicro
    signal clicked()
    property alias button: button
    property alias checked: button.checked
    property alias checkable: button.checkable
    property bool fakeEnabled: enabled
    property int radius: 8
    readonly property alias hovered: button.hovered
    property int spacing: 0
    property bool customChecked: false
    property color backgroundColor: button.enabled && button.down ? OkuTheme.systemAltLowColor
                                  : button.enabled && button.hovered ? OkuTheme.aideAltMediumColor
                                  : button.checked ? OkuTheme.aideLowColor : "transparent"

    implicitHeight: text === "" ? iconBackgourndSize : 32
    implicitWidth: Math.max(implicitHeight, caption.implicitWidth)

    ColumnLayout {
        anchors.fill: parent
        spacing: root.spacing

        OkuButton {
            id: button
            Layout.preferredWidth: root.iconBackgourndSize
            Layout.preferredHeight: root.iconBackgourndSize
            Layout.alignment: Qt.AlignCenter
            padding: 0
            opacity: enabled ? 1 : 0.3
            contentItem: OkuFontText {
                objectName: "glyph"
                anchors.fill: parent
                text: root.fontText
                font.pixelSize: root.fontSize
                color: root.color
            }
            background: Rectangle {
                anchors.fill: parent
                radius: root.radius
                color: root.backgroundColor
            }
            onClicked: root.clicked()
        }
        OkuText {
            id: caption
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: root.pixelSize
            color: root.color
            visible: text !== ""
        }
    }
}
