import QtQuick
import KorvantaUtilsUI

// The grey bar of equal tabs with a sliding marker under the selected one.
Rectangle {
    id: bar

    property var model: []
    property int currentIndex: 0
    readonly property real tabWidth: (width - 12 - 6 * (model.length - 1)) / Math.max(model.length, 1)

    height: 48
    radius: 8
    color: "#F5F5F5"

    Rectangle {
        objectName: "indicator"
        y: 6
        x: 6 + bar.currentIndex * (bar.tabWidth + 6)
        width: bar.tabWidth
        height: 36
        radius: 8
        color: OkuTheme.blueColorLow
        border.width: 1
        border.color: OkuTheme.blueColorHigh
        Behavior on x {
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
    }

    Row {
        x: 6
        y: 6
        spacing: 6
        Repeater {
            model: bar.model
            delegate: Rectangle {
                id: tab
                required property int index
                required property string modelData
                objectName: "tab" + index
                width: bar.tabWidth
                height: 36
                radius: 8
                color: area.containsMouse && bar.currentIndex !== index ? "#1AA1BBFF" : "transparent"
                Behavior on color {
                    ColorAnimation { duration: 150 }
                }
                OkuText {
                    anchors.centerIn: parent
                    text: tab.modelData
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: OkuTheme.popupTextColor
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.currentIndex = tab.index
                }
            }
        }
    }
}
