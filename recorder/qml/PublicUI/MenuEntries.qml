import QtQuick
import QtQuick.Layouts

// Rows made from a device list inside a menu's column layout. The rows sit in a plain column:
// a list that is refreshed while its menu is hidden must not leave deleted rows in the menu's
// layout, which would arrange them when the menu is shown.
Column {
    id: entries

    property alias model: repeater.model
    property alias delegate: repeater.delegate

    Layout.fillWidth: true

    Repeater {
        id: repeater
    }
}
