import QtQuick
import QtQuick.Controls
import KorvantaUtilsUI

// A flickable area with the kit's scroll bar on both axes.
Flickable {
    property alias verticalIndicator: vbar
    property alias horizontalIndicator: hbar

    ScrollBar.vertical: OkuScrollBar { id: vbar; z: 2 }
    ScrollBar.horizontal: OkuScrollBar { id: hbar; z: 2 }
}
