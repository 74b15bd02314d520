import QtQuick

// The pointer handling of the M-prefixed items: writes the target's state and emits its
// signals, unless the target is forbidden.
MouseArea {
    id: area

    property Item target
    property bool forbidden: false

    anchors.fill: parent
    enabled: target.enableMouse
    visible: target.enableMouse
    hoverEnabled: target.enableMouse
    cursorShape: forbidden ? Qt.ForbiddenCursor : Qt.PointingHandCursor

    onPressed: mouse => {
        if (forbidden)
            return
        target.state = "press"
        if (target.pressedWithEvent)
            target.pressed(mouse)
        else
            target.pressed()
    }
    onReleased: {
        if (forbidden)
            return
        target.state = containsMouse ? "hover" : "normal"
        target.released()
    }
    onClicked: {
        if (!forbidden)
            target.clicked()
    }
    onEntered: {
        if (forbidden)
            return
        target.state = "hover"
        target.entered()
    }
    onExited: {
        if (forbidden)
            return
        target.state = "normal"
        target.exited()
    }
}
