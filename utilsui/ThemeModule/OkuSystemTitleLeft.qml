import QtQuick

// Where another platform's window buttons would go; takes no room and draws nothing here.
Item {
    property var win
    property int cap: 0
    signal closeClicked()
    visible: false
}
