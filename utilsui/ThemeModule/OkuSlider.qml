import QtQuick
import QtQuick.Templates as T
import KorvantaUtilsUI

// The value slider: a thin track, a fill up to the value and a round handle that grows while
// hovered; the state "blue" is the editor's thicker look.
T.Slider {
    id: control

    property bool enableBehavior: false
    property color handleColor: enabled ? (hovered ? OkuTheme.contrastAltHighColor : "#BBBEC0") : OkuTheme.systemAltColor
    property color processColor: handleColor
    property color backgroundColor: OkuTheme.aideAltMediumColor
    property bool autoHideHandle: false
    property int lineHight: hovered || handleItem.visible ? 4 : 2
    property int handleWidth: hovered ? 14 : 10

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)
    from: 0
    to: 100
    value: 0
    padding: 0
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }

    handle: Rectangle {
        id: handleItem
        objectName: "handle"
        implicitWidth: control.handleWidth
        implicitHeight: implicitWidth
        width: implicitWidth
        height: implicitHeight
        radius: width / 2
        color: control.handleColor
        visible: control.hovered || control.pressed || !control.autoHideHandle
        x: control.horizontal ? control.leftPadding + control.visualPosition * (control.availableWidth - width)
                              : control.leftPadding + (control.availableWidth - width) / 2
        y: control.horizontal ? control.topPadding + (control.availableHeight - height) / 2
                              : control.topPadding + control.visualPosition * (control.availableHeight - height)
    }

    background: Item {
        implicitWidth: control.horizontal ? 200 : 16
        implicitHeight: control.horizontal ? 16 : 200
        x: control.horizontal ? control.leftPadding : control.leftPadding + (control.availableWidth - width) / 2
        y: control.horizontal ? control.topPadding + (control.availableHeight - height) / 2 : control.topPadding
        width: control.horizontal ? control.availableWidth : implicitWidth
        height: control.horizontal ? implicitHeight : control.availableHeight
        scale: control.horizontal && control.mirrored ? -1 : 1

        Rectangle {
            objectName: "track"
            x: control.horizontal ? 0 : (parent.width - control.lineHight) / 2
            y: control.horizontal ? (parent.height - control.lineHight) / 2 : 0
            width: control.horizontal ? parent.width : control.lineHight
            height: control.horizontal ? control.lineHight : parent.height
            radius: 2
            color: control.backgroundColor
        }
        Rectangle {
            objectName: "fill"
            x: control.horizontal ? 0 : (parent.width - control.lineHight) / 2
            y: control.horizontal ? (parent.height - control.lineHight) / 2 : control.visualPosition * parent.height
            width: control.horizontal ? control.position * parent.width : control.lineHight
            height: control.horizontal ? control.lineHight : control.position * parent.height
            radius: 2
            color: control.processColor
            Behavior on width {
                enabled: control.horizontal && control.enableBehavior && !handleItem.visible
                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }
    }

    states: State {
        name: "blue"
        PropertyChanges {
            target: control
            lineHight: 6
            handleWidth: control.hovered ? 16 : 14
            handleColor: control.enabled ? OkuTheme.mainColor : OkuTheme.systemAltColor
            backgroundColor: "#2B3443"
            processColor: control.handleColor
        }
    }
}
