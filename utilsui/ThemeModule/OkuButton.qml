import QtQuick
import QtQuick.Window
import QtQuick.Templates as T
import QtQuick.Controls.impl
import KorvantaUtilsUI

// The kit's push button: theme colours in dark windows, the light pop-up colours in light
// ones, and four looks by state ("Confirm", "Advanced", "warning", "Border"). A barrier takes
// every mouse event until the button has settled and again while it is torn down.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    font.family: OkuTheme.currentFontFamily

    property int backgroundImplicitWidth: 32
    property int alignment: Qt.AlignHCenter | Qt.AlignVCenter
    property int radius: OkuTheme.radiusS
    property bool confim: false
    property int borderWidth: 0
    property color borderColor: "transparent"
    readonly property bool inLightWindow: OkuTheme.isLight(Window.window, true, control.parent)
    readonly property bool lit: down || hovered || checked || highlighted
    readonly property color darkBackgroundColor: !enabled ? OkuTheme.aideAltMediumColor
                                                : lit ? OkuTheme.aideLowColor : OkuTheme.aideAltMediumColor
    readonly property color lightBackgroundColor: !enabled ? OkuTheme.popupButtonDisabledColor
                                                 : down ? OkuTheme.popupButtonDownColor
                                                 : (hovered || checked || highlighted) ? OkuTheme.popupButtonHoverColor
                                                 : OkuTheme.popupButtonColor
    property color backgroundColor: inLightWindow ? lightBackgroundColor : darkBackgroundColor
    property real backgroundOpacity: enabled ? 1.0 : 0.8
    property real textOpacity: enabled ? 1.0 : 0.3

    padding: 8
    spacing: 8
    focusPolicy: Qt.NoFocus

    property color downColor: inLightWindow ? OkuTheme.popupTextColor : OkuTheme.textColor
    icon.width: 28
    icon.height: 28
    icon.color: inLightWindow ? (enabled ? OkuTheme.popupTextColor : OkuTheme.popupButtonDisabledTextColor)
                              : !enabled ? OkuTheme.systemAltMediumColor
                              : (down || checked || highlighted) ? downColor
                              : hovered ? OkuTheme.systemAltHighColor : OkuTheme.systemAltLowColor
    property color color: inLightWindow ? (enabled ? OkuTheme.popupTextColor : OkuTheme.popupButtonDisabledTextColor)
                                        : !enabled ? OkuTheme.textAltHighColor
                                        : (checked || down) ? downColor : OkuTheme.textColor

    property bool __componentCompleted: false
    property bool __isDestroying: false

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        alignment: control.alignment
        color: control.color
        opacity: control.textOpacity
    }

    background: Rectangle {
        implicitWidth: control.backgroundImplicitWidth
        implicitHeight: 32
        radius: control.radius
        color: control.backgroundColor
        border.color: control.borderColor
        border.width: control.borderWidth
        opacity: control.backgroundOpacity
    }

    states: [
        State {
            name: "Confirm"
            PropertyChanges {
                target: control
                backgroundColor: !control.enabled ? OkuTheme.mainColorHigh
                               : control.down ? OkuTheme.mainColor
                               : (control.hovered || control.checked || control.highlighted) ? OkuTheme.mainColor
                               : OkuTheme.mainColorHigh
                color: "#FFFFFF"
                opacity: control.enabled ? 1 : 0.3
                textOpacity: 1.0
                backgroundOpacity: 1.0
            }
        },
        State {
            name: "Advanced"
            PropertyChanges {
                target: control
                backgroundColor: !control.enabled ? "transparent"
                               : control.lit ? OkuTheme.purpleColorHigh : OkuTheme.purpleColorLow
                color: control.lit ? "#FFFFFF" : OkuTheme.purpleColor
            }
        },
        State {
            name: "warning"
            PropertyChanges {
                target: control
                backgroundColor: !control.enabled ? "#66FF4848"
                               : (control.down || control.checked || control.highlighted) ? "#FF2E2E"
                               : control.hovered ? "#FF6161" : OkuTheme.redColor
                color: !control.enabled ? OkuTheme.contrastMediumHighColor : "#FFFFFF"
            }
        },
        State {
            name: "Border"
            PropertyChanges {
                target: control
                backgroundColor: !control.enabled ? OkuTheme.contrastMediumLowColor
                               : control.down ? OkuTheme.purpleColorLow
                               : (control.hovered || control.checked || control.highlighted) ? OkuTheme.purpleColorLow
                               : "transparent"
                color: !control.enabled ? OkuTheme.contrastMediumHighColor : OkuTheme.purpleColor
                borderWidth: 1
                borderColor: !control.enabled ? OkuTheme.borderColor
                           : control.down ? OkuTheme.purpleColorHigh : OkuTheme.purpleColor
            }
        }
    ]

    // Swallows mouse input until the button's bindings have settled and from the start of its
    // destruction on; hover still reaches the button.
    MouseArea {
        anchors.fill: parent
        z: 999
        enabled: !(control.__componentCompleted && !control.__isDestroying)
        visible: enabled
        preventStealing: true
        propagateComposedEvents: false
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            mouse.accepted = true
            console.warn("OkuButton: Event blocked - component not safe (pressed)")
        }
        onReleased: (mouse) => mouse.accepted = true
        onClicked: (mouse) => {
            mouse.accepted = true
            console.warn("OkuButton: Click blocked - component not safe")
        }
        onDoubleClicked: (mouse) => {
            mouse.accepted = true
            console.warn("OkuButton: Double-click blocked - component not safe")
        }
        onPressAndHold: (mouse) => mouse.accepted = true
        onWheel: (wheel) => wheel.accepted = true
    }

    Component.onCompleted: Qt.callLater(() => {
        if (control && !control.__isDestroying)
            control.__componentCompleted = true
    })
    Component.onDestruction: {
        __isDestroying = true
        __componentCompleted = false
    }
}
