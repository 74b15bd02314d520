import QtQuick
import QtQuick.Window
import korvanta_core
import KorvantaEngine 1.0
import KorvantaUtilsUI
import KorvantaRecordUI

// The floating live picture of the chosen camera, kept out of the screen recording (the
// camera is recorded as its own layer).
Window {
    id: previewWindow

    property size cameraMiniSize: Qt.size(120, 90)
    property bool isCircle: false
    property real aspectRatio: 1
    readonly property real currentRatio: isCircle ? 1 : aspectRatio

    title: "OkuWindowCamera"
    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.NoDropShadowWindowHint
    color: "transparent"
    transientParent: null
    visible: true
    width: 480
    height: 360

    // Keeps the window at the picture's ratio and never below the smallest size.
    function updateWHper() {
        const a = currentRatio
        const cW = height * a - width
        const cH = width / a - height
        if (Math.abs(cW) < Math.abs(cH))
            height += cH
        else
            width += cW
        if (width < cameraMiniSize.width || height < cameraMiniSize.height) {
            width = cameraMiniSize.width
            height = Math.max(cameraMiniSize.height, cameraMiniSize.width / a)
        }
        width = Math.max(width, cameraMiniSize.width)
        height = Math.max(height, cameraMiniSize.height)
    }

    Component.onCompleted: {
        const area = QmlHelper.getWindowScreenAvailableGeometry(previewWindow)
        const side = Math.min(area.width, area.height) * 0.2
        width = side
        height = side
        x = area.x + area.width - side
        y = area.y + area.height - side
        console.log("CameraPreviewWindow initial position:", x, y, " size:", width, height)
        updateWHper()
    }

    ExcludeFromCapture {}

    Rectangle {
        objectName: "frame"
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: "#66FFFFFF"
        radius: 4
    }
    SystemMoveMouseArea {
        anchors.fill: parent
        anchors.margins: 12
        useSystemMove: true
    }
    PreviewOutput {
        objectName: "cameraOutput"
        anchors.fill: parent
        anchors.margins: 12
        korvantaEngine: KorvantaEngine
        outputType: PreviewOutput.OutputType_Camera
        fillMode: PreviewOutput.PreserveAspectFit
    }

    FloatingWindowHints {}
}
