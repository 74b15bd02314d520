import QtQuick

// The pointer pattern of the themed widgets: hover, press and release set the host's state
// ("hover", "press", "normal") before the matching signal; while forbidden the area still
// takes the events but changes nothing.
MouseArea {
    id: area

    property Item host: parent
    property bool forbidden: false
    property bool active: false

    signal hostEntered()
    signal hostExited()
    signal hostPressed(var mouse)
    signal hostReleased()
    signal hostClicked()

    anchors.fill: parent
    enabled: active
    visible: active
    hoverEnabled: active
    cursorShape: containsMouse ? (forbidden ? Qt.ForbiddenCursor : Qt.PointingHandCursor) : Qt.ArrowCursor

    onEntered: {
        if (forbidden)
            return
        host.state = "hover"
        hostEntered()
    }
    onExited: {
        if (forbidden)
            return
        host.state = "normal"
        hostExited()
    }
    onPressed: (mouse) => {
        if (forbidden)
            return
        host.state = "press"
        hostPressed(mouse)
    }
    onReleased: {
        if (forbidden)
            return
        host.state = containsMouse ? "hover" : "normal"
        hostReleased()
    }
    onClicked: {
        if (!forbidden)
            hostClicked()
    }
}
