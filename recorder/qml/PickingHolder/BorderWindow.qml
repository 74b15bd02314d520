import QtQuick
import QtQuick.Window
import KorvantaUtilsUI
import "../PublicUI"
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The frame laid over the window chosen in the gallery: dashed lines around it, and over it
// the window's icon, name and pixel size with the start and cancel buttons.
Window {
    id: frame

    property int lineMarin: 5
    property bool showRecordFrame: true
    property bool showStartButton: true
    property bool enableResize: false
    property var windowDetail
    property rect borderRect: Qt.rect(0, 0, 100, 100)

    signal startRecording(var windowDetail)

    visible: true
    width: 8
    height: 8
    color: "transparent"
    flags: Qt.FramelessWindowHint | Qt.ToolTip | (showStartButton ? 0 : Qt.WindowTransparentForInput)

    // setGeometry(rect, addBorder = 0); the window's own form (x, y, width, height) is taken too.
    function setGeometry(rect, addBorder, w, h) {
        if (typeof rect === "number") {
            rect = Qt.rect(rect, addBorder, w, h)
            addBorder = 0
        }
        const extra = addBorder === undefined ? 0 : addBorder
        console.log("Setting geometry with rect:", rect, " and addBorder:", extra)
        const m = lineMarin + extra
        borderRect = Qt.rect(rect.x - m, rect.y - m, rect.width + 2 * m, rect.height + 2 * m)
        x = borderRect.x
        y = borderRect.y
        width = borderRect.width
        height = borderRect.height
    }

    function setWindowDetail(detail, pixSize) {
        icon.source = detail && detail.windowIcon ? detail.windowIcon : ""
        detailText.text = (detail && detail.windowName ? detail.windowName : "") + "\n"
                + Math.round(pixSize.width) + " x " + Math.round(pixSize.height)
        windowDetail = detail
    }

    Rectangle {
        objectName: "startOverlay"
        anchors.fill: parent
        color: "#80000000"
        visible: frame.showStartButton

        Column {
            anchors.centerIn: parent
            spacing: 40
            Image {
                id: icon
                objectName: "windowIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32
                height: 32
                visible: source != ""
            }
            OkuText {
                id: detailText
                objectName: "detailText"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                color: "#FFFFFF"
                font.pixelSize: 16
                font.weight: Font.Medium
                topPadding: icon.visible ? -20 : 0
            }
            StartRecordingButton {
                objectName: "startButton"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: {
                    InfoRecord.clickStart("Window")
                    frame.startRecording(frame.windowDetail)
                }
            }
            CancelRecordButton {
                objectName: "cancelButton"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: {
                    InfoRecord.exitRecording("Window")
                    frame.close()
                }
            }
        }
    }

    component FrameLine: DotMouseRectBorder {
        visible: frame.showRecordFrame
        enabledMouse: frame.enableResize
        adjustTarget: frame
    }
    FrameLine {
        edges: Qt.TopEdge
        x: borderHeight / 2; y: 0; width: frame.width - borderHeight
    }
    FrameLine {
        edges: Qt.RightEdge
        x: frame.width - borderHeight; y: borderHeight / 2; height: frame.height - borderHeight
    }
    FrameLine {
        edges: Qt.BottomEdge
        x: borderHeight / 2; y: frame.height - borderHeight; width: frame.width - borderHeight
    }
    FrameLine {
        edges: Qt.LeftEdge
        x: 0; y: borderHeight / 2; height: frame.height - borderHeight
    }
}
