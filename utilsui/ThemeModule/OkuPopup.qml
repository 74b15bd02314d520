import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KorvantaUtilsUI

// A pop-up on its window's overlay, centred: modal and closed only by the program by default,
// or a light drop-down that closes on Escape or a press outside (isClosed).
T.Popup {
    id: control

    property bool overlayVisible: true
    property bool isClosed: false
    property int backgroundRadius: OkuTheme.radiusL
    // Only the window chain counts here, from the window of the pop-up's parent item.
    readonly property bool inLightWindow: parent ? OkuTheme.isLight(parent.Window.window, true, null) : false
    property color backgroundColor: inLightWindow ? OkuTheme.popupBackgroundColor : OkuTheme.aideAltColor
    property color borderColor: inLightWindow ? OkuTheme.popupBorderColor : OkuTheme.borderColor
    property int contentMargins: OkuTheme.layerEnable ? 8 : 0
    property int result: 0

    signal accepted()
    signal rejected()

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 0
    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    closePolicy: isClosed ? T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside : T.Popup.NoAutoClose
    modal: !isClosed

    background: Item {
        Rectangle {
            objectName: "popupPanel"
            anchors.fill: parent
            anchors.margins: control.contentMargins
            color: control.backgroundColor
            border.width: 1
            border.color: control.borderColor
            radius: control.backgroundRadius
            layer.enabled: OkuTheme.layerEnable
            layer.effect: OkuGlow {}
        }
    }

    T.Overlay.modal: Item {
        visible: control.overlayVisible
        OkuOverlayRect {
            anchors.fill: parent
            anchors.margins: control.contentMargins
        }
    }
    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }

    function done(newResult) {
        result = newResult
        close()
    }
    function accept() {
        accepted()
    }
    function reject() {
        rejected()
    }

    onAccepted: close()
    onRejected: close()
}
