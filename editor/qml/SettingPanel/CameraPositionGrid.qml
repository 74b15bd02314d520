import QtQuick
import KorvantaUtilsUI

// The nine anchor places of the camera picture; `current` is the position type shown (the free
// position 9 highlights no tile).
GridView {
    id: grid

    property int current: -1
    readonly property var locationNames: ["Top Left", "Top Center", "Top Right", "Center Left", "Center",
                                          "Center Right", "Bottom Left", "Bottom Center", "Bottom Right"]
    signal chosen(int cell, string locationName)

    height: Math.ceil(9 / Math.max(1, Math.floor(width / 94))) * 56
    cellWidth: 94
    cellHeight: 56
    interactive: false
    // Fixed to its rows: no current item may scroll it.
    currentIndex: -1
    highlightFollowsCurrentItem: false
    model: 9
    delegate: Item {
        id: cell
        required property int index
        readonly property bool lit: grid.current === index
        width: 94
        height: 56
        Rectangle {
            objectName: "tile" + cell.index
            width: 86
            height: 48
            radius: 10
            color: cell.lit ? "#1A3B76FF" : tileMouse.containsMouse ? "#FFE3E5E8" : "#FFEDEEF0"
            border.width: cell.lit ? 1 : 0
            border.color: OkuTheme.blueColor
            Image {
                readonly property int column: cell.index % 3
                readonly property int row: Math.floor(cell.index / 3)
                width: 16
                height: 16
                x: column === 0 ? 6 : column === 1 ? (parent.width - width) / 2 : parent.width - width - 6
                y: row === 0 ? 6 : row === 1 ? (parent.height - height) / 2 : parent.height - height - 6
                source: cell.lit ? "qrc:/images/camera/icon-blue.png" : "qrc:/images/camera/icon-grey.png"
            }
            MouseArea {
                id: tileMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: grid.chosen(cell.index, grid.locationNames[cell.index])
            }
        }
    }
}
