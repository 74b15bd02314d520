import QtQuick
import QtQuick.Controls
import KorvantaUtilsUI

// A clipped list with the kit's scroll bar and a rounded highlight.
ListView {
    id: view

    property int highlightRadius: 8
    property color highlightColor: OkuTheme.systemAltColor

    clip: true
    headerPositioning: ListView.OverlayHeader
    ScrollBar.vertical: OkuScrollBar { minimumSize: 0.1 }
    highlight: Rectangle {
        radius: view.highlightRadius
        color: view.highlightColor
    }
    highlightResizeDuration: 0
    displayMarginEnd: 0
    highlightFollowsCurrentItem: true
    highlightMoveDuration: 200
    highlightMoveVelocity: -1
}
