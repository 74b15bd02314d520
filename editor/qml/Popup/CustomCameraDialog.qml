import QtQuick
import QtQuick.Controls
import KorvantaUtilsUI
import KorvantaEditor 1.0

// Puts the camera picture anywhere on the canvas: a still of the current frame without the
// camera, the camera as a block on it; "Apply" hands out the block's top-left corner as
// fractions of the canvas. The size is not changed here.
MPopup {
    id: dialog

    property string previewBgSource: "qrc:/images/temp_bg.jpg"
    property string cameraBlockSource: "qrc:/images/background/select_color.png"
    readonly property alias layoutArea: layoutArea
    readonly property alias headRect: headRect

    signal applyCustomLayout(point pos)

    width: 808
    height: content.height
    modal: true
    closePolicy: Popup.NoAutoClose

    // The area (the canvas fitted into 768 x 432) and the block in it: from the camera's drawn
    // square r (fractions of the canvas) when it has a size, else from the size in percent of
    // the shorter side and the stored top-left.
    function layoutFor(canvas, r, cameraSizeScale, cameraPosScale) {
        let areaWidth = 768
        let areaHeight = 432
        if (canvas.width > 0 && canvas.height > 0) {
            if (canvas.width / canvas.height > 768 / 432) {
                areaHeight = 768 * canvas.height / canvas.width
            } else {
                areaWidth = 432 * canvas.width / canvas.height
            }
        }
        let block
        if (r.width > 0 && r.height > 0) {
            const w = Math.ceil(areaWidth * r.width)
            const h = Math.ceil(areaHeight * r.height)
            block = Qt.rect(Math.min(Math.ceil(areaWidth * r.x), Math.max(0, areaWidth - w)),
                            Math.min(Math.ceil(areaHeight * r.y), Math.max(0, areaHeight - h)), w, h)
        } else {
            const s = cameraSizeScale >= 20 && cameraSizeScale <= 100 ? cameraSizeScale / 100 : 0.2
            const side = Math.ceil(Math.min(areaWidth, areaHeight) * s)
            block = Qt.rect(Math.min(Math.ceil(areaWidth * cameraPosScale.x), Math.max(0, areaWidth - side)),
                            Math.min(Math.ceil(areaHeight * cameraPosScale.y), Math.max(0, areaHeight - side)),
                            side, side)
        }
        return { area: Qt.size(areaWidth, areaHeight), block: block }
    }

    function openDialog(cameraSizeScale, cameraPosScale) {
        const canvas = globalEditMetadata.canvasOriginSize
        console.debug("canvasOriginSize:", canvas.width, canvas.height)
        const background = KorvantaEditor.getCurrentPreviewFrameImageUrl(false)
        previewBgSource = background !== "" ? background : "qrc:/images/temp_bg.jpg"
        const camera = KorvantaEditor.getCurrentPreviewCameraImageUrl()
        cameraBlockSource = camera !== "" ? camera : "qrc:/images/background/select_color.png"
        const layout = layoutFor(canvas, KorvantaEditor.getCurrentPreviewCameraOutputRectNorm(), cameraSizeScale,
                                 cameraPosScale)
        layoutArea.width = layout.area.width
        layoutArea.height = layout.area.height
        headRect.x = layout.block.x
        headRect.y = layout.block.y
        headRect.width = layout.block.width
        headRect.height = layout.block.height
        open()
    }

    function apply() {
        applyCustomLayout(Qt.point(headRect.x / layoutArea.width, headRect.y / layoutArea.height))
        close()
    }

    Column {
        id: content
        width: dialog.width

        Item {
            width: parent.width
            height: 60
            MacSystemBtns {
                objectName: "windowButtons"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                onCloseClicked: dialog.close()
            }
            OkuText {
                anchors.centerIn: parent
                text: qsTr("Custom layout")
                color: OkuTheme.contrastAltCenterColor
                font.pixelSize: OkuTheme.fontSizeMedium
            }
        }

        Rectangle {
            id: layoutBg
            objectName: "layoutBg"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 768
            height: 432
            radius: 8
            color: "#FFF0F0F0"

            OkuImageMask {
                objectName: "previewBg"
                anchors.centerIn: parent
                width: layoutArea.width
                height: layoutArea.height
                radius: 8
                fillMode: Image.PreserveAspectFit
                asynchronous: false
                cache: false
                source: dialog.previewBgSource
            }

            Item {
                id: layoutArea
                objectName: "layoutArea"
                anchors.centerIn: parent
                width: 768
                height: 432

                Item {
                    id: headRect
                    objectName: "headRect"
                    width: 60
                    height: 60
                    Image {
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectFit
                        cache: false
                        source: dialog.cameraBlockSource
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.SizeAllCursor
                        drag.target: headRect
                        drag.minimumX: 0
                        drag.maximumX: Math.max(0, layoutArea.width - headRect.width)
                        drag.minimumY: 0
                        drag.maximumY: Math.max(0, layoutArea.height - headRect.height)
                        drag.threshold: 0
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: 20
        }

        Item {
            width: parent.width
            height: 32
            Item {
                id: applyButton
                objectName: "applyButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                width: Math.max(applyLabel.implicitWidth + 40, 100)
                height: 32
                Rectangle {
                    id: applyShape
                    anchors.fill: parent
                    radius: 8
                    visible: false
                }
                MLinearGradient {
                    anchors.fill: parent
                    source: applyShape
                    state: applyMouse.pressed ? "press" : applyMouse.containsMouse ? "hover" : "normal"
                }
                OkuText {
                    id: applyLabel
                    anchors.centerIn: parent
                    text: qsTr("Apply")
                    color: "white"
                    font.pixelSize: OkuTheme.fontSizeMicro
                }
                MouseArea {
                    id: applyMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.apply()
                }
            }
        }

        Item {
            width: parent.width
            height: 16
        }
    }
}
