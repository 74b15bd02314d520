import QtQuick

// Tells a single click from a double click by counting releases within 300 ms.
MouseArea {
    id: root

    property int releasedCount: 0

    signal clickedSingle()
    signal clickedDouble()

    onReleased: {
        releasedCount += 1
        window.restart()
        if (releasedCount >= 2)
            clickedDouble()
    }

    Timer {
        id: window
        interval: 300
        repeat: false
        onTriggered: {
            if (root.releasedCount < 2)
                root.clickedSingle()
            root.releasedCount = 0
        }
    }
}
