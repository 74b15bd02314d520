import QtQuick
import QtQuick.Templates as T

// An on/off switch drawn from isChecked, which its user drives, not from its own checked.
T.Switch {
    id: control

    property int indicatorWidth: 16
    property int indicatorHeight: 16
    property int indicatorRadius: 6
    property int backgroundRadius: 8
    property bool isChecked: false
    property string checkedBackgroundColor: "#FF3B76FF"
    property string nocheckedBackgroundColor: "#FF1E252E"
    property string checkedBackgroundBorderColor: ""
    property string nocheckedBackgroundBorderColor: ""
    property string normalIndicatorColor: "#ffffff"
    property string downIndicatorColor: "#ffffff"
    property string normalIndicatorBorderColor: ""
    property string downIndicatorBorderColor: ""

    width: 36
    height: 20

    background: Rectangle {
        radius: control.backgroundRadius
        color: control.isChecked ? control.checkedBackgroundColor : control.nocheckedBackgroundColor
        border.color: (control.isChecked ? control.checkedBackgroundBorderColor
                                         : control.nocheckedBackgroundBorderColor) || "transparent"
        border.width: control.checkedBackgroundBorderColor !== "" ? 1 : 0
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }

    indicator: Rectangle {
        objectName: "knob"
        readonly property int gapSize: Math.trunc((control.height - control.indicatorHeight) / 2)
        width: control.indicatorWidth
        height: control.indicatorHeight
        radius: control.indicatorRadius
        y: gapSize
        x: control.isChecked ? control.width - control.indicatorWidth - gapSize : gapSize
        color: control.down ? control.downIndicatorColor : control.normalIndicatorColor
        border.color: (control.down ? control.downIndicatorBorderColor : control.normalIndicatorBorderColor)
                      || "transparent"
        border.width: control.downIndicatorBorderColor !== "" ? 1 : 0
        Behavior on x { NumberAnimation { duration: 200 } }
    }
}
