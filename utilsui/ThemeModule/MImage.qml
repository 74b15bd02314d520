import QtQuick
import KorvantaUtilsUI

// An image whose source follows a normal, hover, press or disable state; a forbidden image
// shows its disable picture and takes no clicks.
Image {
    id: image

    property bool forbidden: false
    property bool enableMouse: false
    property alias pressAndHoldInterval: area.pressAndHoldInterval
    readonly property alias containsMouse: area.containsMouse
    property string normalImage: ""
    property string hoverImage: ""
    property string pressImage: ""
    property string disableImage: ""
    readonly property bool pressedWithEvent: true

    signal clicked()
    signal entered()
    signal exited()
    signal pressed(var mouse)
    signal released()
    signal pressAndHold()
    signal positionChanged(var mouse)

    state: "normal"
    asynchronous: true
    source: MStateRule.pick(enabled && !forbidden, state, normalImage, hoverImage, pressImage, disableImage)

    MStateMouseArea {
        id: area
        target: image
        forbidden: image.forbidden
        onPressAndHold: image.pressAndHold()
        onPositionChanged: mouse => image.positionChanged(mouse)
    }
}
