import QtQuick
import QtQuick.Controls
import QtQuick.Window
import KorvantaUtilsUI
import KorvantaEditor 1.0
import korvanta_core

// Chooses the kept part of the recorded picture on a still of the play-head position: the
// rectangle is edited in area pixels (the source fitted into 768 x 432) and "Apply" stores it
// in source pixels as one undo step.
Window {
    id: dialogWindow

    property int resolutionWidth: 1920
    property int resolutionHeight: 1080
    property string screenshotImage: ""
    readonly property alias cropArea: cropArea
    readonly property alias cropRectImage: cropRectImage
    readonly property alias panel: panel
    readonly property alias widthField: widthField
    readonly property alias heightField: heightField
    readonly property alias screenshotTimer: screenshotTimer
    readonly property real minimumDragSize: 100
    readonly property int minimumTypedSize: 200

    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"

    // The source fitted into the 768 x 432 frame.
    function fitArea(w, h) {
        if (w / h > 768 / 432)
            return Qt.size(768, Math.ceil(768 * h / w))
        return Qt.size(Math.ceil(432 * w / h), 432)
    }

    function openDialog() {
        const origin = globalEditMetadata.cropOriginSize
        resolutionWidth = origin.width
        resolutionHeight = origin.height
        console.log("cropOriginSize:", resolutionWidth, resolutionHeight)
        const area = fitArea(resolutionWidth, resolutionHeight)
        cropArea.width = area.width
        cropArea.height = area.height
        console.log("originBg:", area.width, area.height)
        const crop = globalEditMetadata.cropRect
        console.log("cropRect:", crop.x, crop.y, crop.width, crop.height)
        const sx = area.width / resolutionWidth
        const sy = area.height / resolutionHeight
        cropRectImage.x = Math.max(Math.floor(crop.x * sx), 0)
        cropRectImage.y = Math.max(Math.floor(crop.y * sy), 0)
        cropRectImage.width = Math.min(Math.floor(crop.width * sx), area.width - cropRectImage.x)
        cropRectImage.height = Math.min(Math.floor(crop.height * sy), area.height - cropRectImage.y)
        const position = typeof timelinePanel !== "undefined" && timelinePanel ? timelinePanel.currentPosition : 0
        console.log("selectCropFrame:", position)
        KorvantaEditor.selectCropFrame(position)
        closeAfterGrab = false
        screenshotTimer.restart()
        const owner = transientParent
        if (owner) {
            x = owner.x + Math.round((owner.width - width) / 2)
            y = owner.y + Math.round((owner.height - height) / 2)
        }
        show()
        panel.open()
    }

    // One incremental grip move: dx, dy are positive when the pointer went left or up. The
    // edge opposite the dragged one stays; a dragged edge stops at the border and 100 area
    // pixels before the opposite edge.
    function dragGrip(grip, dx, dy) {
        const r = cropRectImage
        if (grip === 0 || grip === 6 || grip === 7) {
            const right = r.x + r.width
            r.x = Math.max(0, Math.min(r.x - dx, right - minimumDragSize))
            r.width = right - r.x
        }
        if (grip === 2 || grip === 3 || grip === 4)
            r.width = Math.min(cropArea.width - r.x, Math.max(minimumDragSize, r.width - dx))
        if (grip === 0 || grip === 1 || grip === 2) {
            const bottom = r.y + r.height
            r.y = Math.max(0, Math.min(r.y - dy, bottom - minimumDragSize))
            r.height = bottom - r.y
        }
        if (grip === 4 || grip === 5 || grip === 6)
            r.height = Math.min(cropArea.height - r.y, Math.max(minimumDragSize, r.height - dy))
    }

    // A size typed in source pixels; the rectangle moves back inside the area when it would
    // leave it.
    function resizeCropRect(horizontal, n) {
        const r = cropRectImage
        if (horizontal) {
            const w = n / resolutionWidth * cropArea.width
            if (r.x + w > cropArea.width)
                r.x = cropArea.width - w
            r.width = w
        } else {
            const h = n / resolutionHeight * cropArea.height
            if (r.y + h > cropArea.height)
                r.y = cropArea.height - h
            r.height = h
        }
    }

    function typedSize(horizontal, text, leaving) {
        const limit = horizontal ? resolutionWidth : resolutionHeight
        const n = text === "" ? 0 : parseInt(text, 10)
        if (isNaN(n))
            return
        if (n >= minimumTypedSize && n <= limit)
            resizeCropRect(horizontal, n)
        else if (leaving)
            resizeCropRect(horizontal, Math.max(minimumTypedSize, Math.min(limit, n)))
    }

    function adjustSize(ratio) {
        const r = cropRectImage
        if (cropArea.width / cropArea.height < ratio) {
            r.width = cropArea.width
            r.height = Math.ceil(cropArea.width / ratio)
        } else {
            r.height = cropArea.height
            r.width = Math.ceil(cropArea.height * ratio)
        }
        r.x = (cropArea.width - r.width) / 2
        r.y = (cropArea.height - r.height) / 2
    }

    function sourceRect() {
        const kx = resolutionWidth / cropArea.width
        const ky = resolutionHeight / cropArea.height
        return Qt.rect(Math.floor(cropRectImage.x * kx), Math.floor(cropRectImage.y * ky),
                       Math.floor(cropRectImage.width * kx), Math.floor(cropRectImage.height * ky))
    }

    function doCrop() {
        const next = sourceRect()
        const old = globalEditMetadata.cropRect
        if (next.x !== old.x || next.y !== old.y || next.width !== old.width || next.height !== old.height) {
            console.log("new cropRect:", next.x, next.y, next.width, next.height)
            UndoManager.pushPropertyChange(globalEditMetadata, "cropRect", old, next)
            globalEditMetadata.cropRect = next
        }
        finish()
    }

    // A grab waits for the window's next frame and is never given back if the window goes
    // first, so closing waits until none is pending. Counted: a grab asked for while an older
    // one is pending must not be forgotten when the older one comes back.
    property int pendingGrabs: 0
    readonly property bool grabPending: pendingGrabs > 0
    property bool closeAfterGrab: false

    function finish() {
        screenshotTimer.stop()
        if (grabPending) {
            closeAfterGrab = true
            return
        }
        panel.close()
        dialogWindow.close()
    }

    // The still goes to this user's own cache folder, never under a fixed name into the shared
    // temporary folder, where a planted link would redirect the write.
    function stillPath() {
        const folder = QmlHelper.userCacheFolder()
        return folder === "" ? "" : folder + "/Korvanta_crop_preview.png"
    }

    Timer {
        id: screenshotTimer
        interval: 100
        repeat: false
        onTriggered: {
            if (dialogWindow.visible && cropOutput.grabToImage(function(result) {
                --dialogWindow.pendingGrabs
                dialogWindow.screenshotImage = result.url
                const path = dialogWindow.stillPath()
                if (path === "" || !result.saveToFile(path))
                    console.warn("crop still not saved:", path)
                if (dialogWindow.closeAfterGrab && !dialogWindow.grabPending) {
                    dialogWindow.closeAfterGrab = false
                    dialogWindow.finish()
                }
            }))
                ++dialogWindow.pendingGrabs
        }
    }

    // Receives the composed, uncropped picture; grabbed into the still. The type is set before
    // the editor, since the item picks the signal it listens to by its type.
    PreviewOutput {
        id: cropOutput
        objectName: "cropOutput"
        // Out of sight rather than invisible: an invisible item cannot be grabbed.
        x: -width - 10
        width: cropArea.width
        height: cropArea.height
        outputType: PreviewOutput.OutputType_Crop
        fillMode: PreviewOutput.PreserveAspectFit
        Component.onCompleted: korvantaEditor = KorvantaEditor
    }

    MPopup {
        id: panel
        objectName: "cropPanel"
        parent: dialogWindow.contentItem
        modal: true
        closePolicy: Popup.NoAutoClose
        radiusModalBg: 4
        width: 808
        height: 628
        x: Math.round((dialogWindow.width - width) / 2)
        y: Math.round((dialogWindow.height - height) / 2)

        MouseArea {
            width: panel.width
            height: panel.height
            onPressed: function(mouse) {
                panelFocus.forceActiveFocus()
                mouse.accepted = false
            }
            Item { id: panelFocus }
        }

        Column {
            width: panel.width

            Item {
                width: parent.width
                height: 60
                MacSystemBtns {
                    objectName: "windowButtons"
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    onCloseClicked: dialogWindow.finish()
                }
                OkuText {
                    anchors.centerIn: parent
                    text: qsTr("Crop Video")
                    color: OkuTheme.contrastAltCenterColor
                    font.pixelSize: OkuTheme.fontSizeMedium
                }
            }

            Item {
                width: 768
                height: 48
                anchors.horizontalCenter: parent.horizontalCenter
                Row {
                    x: 20
                    height: 36
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    OkuText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Size")
                        font.pixelSize: OkuTheme.fontSizeSmall
                    }
                    Item { width: 20; height: 1 }
                    CropSizeField {
                        id: widthField
                        objectName: "widthField"
                        shownValue: Math.ceil(dialogWindow.resolutionWidth * cropRectImage.width / cropArea.width)
                        onTyped: function(text, leaving) { dialogWindow.typedSize(true, text, leaving) }
                    }
                    Item { width: 12; height: 1 }
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/images/custom-+.png"
                    }
                    Item { width: 12; height: 1 }
                    CropSizeField {
                        id: heightField
                        objectName: "heightField"
                        shownValue: Math.ceil(dialogWindow.resolutionHeight * cropRectImage.height / cropArea.height)
                        onTyped: function(text, leaving) { dialogWindow.typedSize(false, text, leaving) }
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Repeater {
                        model: [["16:9", 16 / 9], ["9:16", 9 / 16], ["4:3", 4 / 3], ["1:1", 1]]
                        Rectangle {
                            objectName: "ratio " + modelData[0]
                            width: 70
                            height: 36
                            radius: 8
                            readonly property bool active: ratioMouse.containsMouse || ratioMouse.pressed
                            color: active ? "#1AA1BBFF" : "#FFF0F0F0"
                            border.width: 1
                            border.color: active ? "#FFA1BBFF" : "#FFE0E0E0"
                            OkuText {
                                anchors.centerIn: parent
                                text: modelData[0]
                                color: "#FF1A1A1A"
                                font.pixelSize: 14
                            }
                            MouseArea {
                                id: ratioMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    parent.forceActiveFocus()
                                    dialogWindow.adjustSize(modelData[1])
                                }
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 20 }

            Rectangle {
                id: showBg
                objectName: "showBg"
                width: 768
                height: 432
                radius: 8
                color: "#FFF0F0F0"
                anchors.horizontalCenter: parent.horizontalCenter

                Item {
                    id: cropArea
                    objectName: "cropArea"
                    anchors.centerIn: parent
                    width: 768
                    height: 432

                    // Our output item delivers the still upright: shown as it comes.
                    OkuImageMask {
                        objectName: "still"
                        anchors.fill: parent
                        radius: 8
                        cache: false
                        source: dialogWindow.screenshotImage
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: "#80000000"
                    }

                    Item {
                        id: cropRectImage
                        objectName: "cropRectImage"
                        clip: true

                        Image {
                            x: -cropRectImage.x
                            y: -cropRectImage.y
                            width: cropArea.width
                            height: cropArea.height
                            cache: false
                            source: dialogWindow.screenshotImage
                        }
                        CropFrame {
                            anchors.fill: parent
                        }
                        MouseArea {
                            objectName: "moveZone"
                            anchors.fill: parent
                            drag.target: cropRectImage
                            drag.minimumX: 0
                            drag.minimumY: 0
                            drag.maximumX: cropArea.width - cropRectImage.width
                            drag.maximumY: cropArea.height - cropRectImage.height
                            drag.threshold: 0
                        }
                        Repeater {
                            // grip: x, y (0 start, 1 middle, 2 end), cursor
                            model: [[0, 0, Qt.SizeFDiagCursor], [1, 0, Qt.SizeVerCursor], [2, 0, Qt.SizeBDiagCursor],
                                    [2, 1, Qt.SizeHorCursor], [2, 2, Qt.SizeFDiagCursor], [1, 2, Qt.SizeVerCursor],
                                    [0, 2, Qt.SizeBDiagCursor], [0, 1, Qt.SizeHorCursor]]
                            MouseArea {
                                objectName: "grip" + index
                                property point pressPoint
                                x: modelData[0] === 0 ? 0 : modelData[0] === 1 ? 5 : cropRectImage.width - 5
                                y: modelData[1] === 0 ? 0 : modelData[1] === 1 ? 5 : cropRectImage.height - 5
                                width: modelData[0] === 1 ? cropRectImage.width - 10 : 5
                                height: modelData[1] === 1 ? cropRectImage.height - 10 : 5
                                cursorShape: modelData[2]
                                onPressed: function(mouse) { pressPoint = Qt.point(mouse.x, mouse.y) }
                                onPositionChanged: function(mouse) {
                                    dialogWindow.dragGrip(index, pressPoint.x - mouse.x, pressPoint.y - mouse.y)
                                }
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 20 }

            Item {
                width: parent.width
                height: 32
                Rectangle {
                    objectName: "applyButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    width: Math.max(applyLabel.implicitWidth + 40, 100)
                    height: 32
                    radius: 8
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: "#2F46F5" }
                        GradientStop { position: 1.0; color: "#4982FF" }
                    }
                    OkuText {
                        id: applyLabel
                        anchors.centerIn: parent
                        text: qsTr("Apply")
                        color: "white"
                        font.pixelSize: OkuTheme.fontSizeMicro
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialogWindow.doCrop()
                    }
                }
            }
        }
    }
}
