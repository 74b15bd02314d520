import QtQuick
import KorvantaUtilsUI

// The 60-high top of the light secondary windows: it drags its window, holds the window
// buttons at the left in the macOS look, the centred title and the separator line under it.
SystemMoveMouseArea {
    id: bar

    property string title: ""
    property int buttonsLeftMargin: 24
    property int buttonsTopMargin: -1
    property int titlePixelSize: 18
    property int titleWeight: Font.Medium
    property real titleOpacity: 1
    property bool separatorVisible: true

    signal closeClicked()

    height: 60
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.top: parent.top

    MacSystemBtns {
        objectName: "windowButtons"
        visible: OkuTheme.macLook
        x: bar.buttonsLeftMargin
        y: bar.buttonsTopMargin < 0 ? (bar.height - height) / 2 : bar.buttonsTopMargin
        onCloseClicked: bar.closeClicked()
    }
    OkuText {
        objectName: "title"
        anchors.centerIn: parent
        text: bar.title
        visible: text !== ""
        font.pixelSize: bar.titlePixelSize
        font.weight: bar.titleWeight
        color: OkuTheme.popupTextColor
        opacity: bar.titleOpacity
    }
    Rectangle {
        objectName: "separator"
        visible: bar.separatorVisible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.bottom
        height: 1
        color: OkuTheme.popupSplitLineColor
    }
}
