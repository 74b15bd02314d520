import QtQuick
import KorvantaUtilsUI
import korvanta_core
import KorvantaEditor 1.0

// The stage with the composed preview frames, and the notice shown while the preview runs at a
// reduced resolution.
Item {
    id: previewArea

    Rectangle {
        id: stage
        anchors.fill: parent
        radius: 8
        color: "#FFF2F2F2"
        border.width: 1
        border.color: OkuTheme.popupSplitLineColor

        PreviewOutput {
            id: previewOutput
            objectName: "previewOutput"
            anchors.fill: parent
            anchors.margins: 2
            korvantaEditor: KorvantaEditor
            outputType: PreviewOutput.OutputType_Playback
            fillMode: PreviewOutput.PreserveAspectFit
        }
    }

    Rectangle {
        id: reducedNotice
        objectName: "reducedNotice"

        property bool dismissed: false

        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        height: 36
        // The text, the gap and the button, plus 12 on the left and 4 on the right.
        width: Math.min(noticeText.implicitWidth + 10 + closeButton.width + 16, previewArea.width - 32)
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.5)
        visible: KorvantaEditor.previewResolutionReduced && !dismissed

        Connections {
            target: KorvantaEditor
            function onPreviewResolutionReducedChanged(reduced) {
                if (reduced)
                    reducedNotice.dismissed = false
            }
        }

        Row {
            id: noticeRow
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            OkuText {
                id: noticeText
                anchors.verticalCenter: parent.verticalCenter
                width: reducedNotice.width - 16 - 10 - closeButton.width
                text: qsTr("The preview resolution has been intelligently reduced, which will not affect the export clarity.")
                font.pixelSize: 13
                font.weight: Font.Medium
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                id: closeButton
                objectName: "noticeCloseButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 8
                color: Qt.rgba(1, 1, 1, closeMouse.containsMouse ? 0.3 : 0.2)
                OkuFontText {
                    anchors.centerIn: parent
                    text: "\ue617"
                    color: "white"
                    font.pixelSize: 12
                }
                MouseArea {
                    id: closeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: reducedNotice.dismissed = true
                }
            }
        }
    }
}
