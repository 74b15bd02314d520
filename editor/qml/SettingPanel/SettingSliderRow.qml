import QtQuick
import KorvantaUtilsUI

// A titled value with a slider below it. Moves are applied at once through `apply(value)`;
// press and release go to `drag(isStart)`, so one drag becomes one undo step.
Column {
    id: row

    property alias text: label.text
    property string valueText: ""
    property alias from: slider.from
    property alias to: slider.to
    property alias stepSize: slider.stepSize
    property real value: 0
    readonly property alias slider: slider
    signal moved(real value)
    signal dragged(bool isStart)

    width: parent ? parent.width : 0
    spacing: 4

    Item {
        width: parent.width
        height: 20
        OkuText {
            id: label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
        OkuText {
            objectName: "value"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.valueText
        }
    }
    OkuSlider {
        id: slider
        objectName: "slider"
        width: parent.width
        height: 20
        state: "blue"
        value: row.value
        onValueChanged: {
            if (value !== row.value)
                row.moved(value)
        }
        onPressedChanged: row.dragged(pressed)
    }
}
