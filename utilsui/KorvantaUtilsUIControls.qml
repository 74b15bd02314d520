import QtQuick

// Placeholder entry of the module's type list.
Item {
    Rectangle {
        anchors.fill: parent
        color: "green"
    }
}
