import QtQuick
import QtQuick.Controls
import KorvantaUtilsUI

// A grid with the kit's scroll bar on the vertical axis.
GridView {
    synchronousDrag: false
    ScrollBar.vertical: OkuScrollBar { z: 2 }
}
