import QtQuick

// Twelve dashes on a circle that step round like a clock's second hand.
Item {
    id: root

    property int rotationBase: 0
    property int diaSpace: 10
    property int apartAngle: 30
    property int lineHeight: 5
    property int lineWidth: 2

    width: diaSpace + 2 * lineHeight
    height: width

    Repeater {
        model: 6
        delegate: Item {
            required property int index
            anchors.centerIn: parent
            width: root.lineWidth
            height: root.diaSpace + 2 * root.lineHeight
            rotation: root.rotationBase + root.apartAngle * index

            Rectangle {
                anchors.top: parent.top
                width: root.lineWidth
                height: root.lineHeight
                radius: root.lineWidth / 2
                color: "#ffffff"
                opacity: 1 - 0.05 * index
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: root.lineWidth
                height: root.lineHeight
                radius: root.lineWidth / 2
                color: "#ffffff"
                opacity: 1 - 0.05 * (index + 6)
            }
        }
    }

    Timer {
        interval: 64
        repeat: true
        running: root.visible
        onTriggered: {
            const next = root.rotationBase + 30
            root.rotationBase = next >= 360 ? 0 : next
        }
    }
}
