import QtQuick
import QtQuick.Window
import korvanta_core
import KorvantaEngine 1.0
import KorvantaRecordUI
import KorvantaUtilsUI
import "./PickingHolder"
import "InfoEvent/InfoRecord.js" as InfoRecord
import KorvantaRecordUI

// The floating bar while recording: delete, restart, pause or resume, the elapsed time and
// stop. It owns the border window that frames the recorded area; neither is recorded.
OkuWindow {
    id: bar

    property string recordSource: ""
    property rect recordPixRect: Qt.rect(0, 0, 0, 0)
    property bool windowOnTop: !(typeof debugMode !== "undefined" && debugMode)
    readonly property bool recording: KorvantaEngine.recordStatus === KorvantaEngine.RecordStatus_Recording
    // Some recorded sound is missing (the sound server went away); silence stands for it.
    property bool soundMissing: KorvantaEngine.soundMissing
    // A window of its own, not a child of the bar: a child window waits for its parent to be
    // shown on screen, and the border is shown in the same breath as the bar.
    property var borderWindow: null
    property alias tipsMessageBox: tipsMessageBox

    signal stopRecording()
    signal deleteRecord()

    backgroundVisible: false
    // Shown while the window that declares it is hidden: it must not wait for that window.
    transientParent: null
    width: 439
    height: 116
    title: qsTranslate("QObject", "Recording")
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint
           | Qt.WindowMaximizeButtonHint | Qt.NoDropShadowWindowHint | (windowOnTop ? Qt.WindowStaysOnTopHint : 0)

    function init() {
    }

    function showBorder() {
        const r = recordPixRect
        if (r.width > 0 && r.height > 0) {
            const s = OkuUtilsFunc.getScreenForPoint(Qt.point(r.x + r.width / 2, r.y + r.height / 2), false)
            if (s)
                borderWindow.setScreen(s)
            borderWindow.setGeometry(r)
            borderWindow.show()
            // The bar stays above the dimming.
            bar.raise()
        }
        const own = OkuUtilsFunc.getScreenForPoint(Qt.point(bar.x, bar.y), false)
        if (own) {
            bar.x = own.virtualX + own.width - bar.width
            bar.y = own.virtualY + own.height - bar.height - 40
        }
    }

    function hideBorder() {
        borderWindow.hide()
    }

    function showMessage(type) {
        tipsMessageBox.type = type
        tipsMessageBox.open()
    }

    ExcludeFromCapture {}
    ReleaseGraphicsWhenHidden {}

    Connections {
        target: KorvantaEngine
        function onRecordStoppedDueToDiskSpace(availableMB, metadataPath) {
            InfoRecord.infoDiskFull("Recording")
            bar.showMessage(2)
        }
    }

    OkuBlurBackground {
        id: backdrop
        anchors.fill: parent
        anchors.bottomMargin: 20
        color: OkuTheme.backgroundHighColor
        radius: 20
        layer.enabled: OkuTheme.layerEnable
        layer.effect: OkuGlow {}
    }

    SystemMoveMouseArea {
        anchors.fill: backdrop
        hoverEnabled: true
    }

    component BarButton: OkuFontButton {
        property string tip
        fontSize: 40
        radius: 12
        addMargins: false
        anchors.verticalCenter: parent.verticalCenter
        OkuToolTip {
            text: parent.tip
            visible: parent.hovered
        }
    }

    Row {
        anchors.fill: backdrop
        anchors.margins: 20
        spacing: 16

        BarButton {
            objectName: "deleteButton"
            fontText: "\ue615"
            tip: qsTranslate("QObject", "Delete Recording")
            onClicked: {
                InfoRecord.recording("Click_DeleteRecording", bar.recordSource)
                bar.showMessage(1)
            }
        }
        BarButton {
            objectName: "restartButton"
            fontText: "\ue616"
            tip: qsTranslate("QObject", "Restart Record")
            onClicked: {
                InfoRecord.recording("Click_ReRecording", bar.recordSource)
                bar.showMessage(0)
            }
        }
        BarButton {
            objectName: "pauseButton"
            fontText: bar.recording ? "\ue619" : "\ue618"
            tip: bar.recording ? qsTranslate("QObject", "Pause") : qsTranslate("QObject", "Resume")
            onClicked: {
                if (KorvantaEngine.recordStatus === KorvantaEngine.RecordStatus_Recording) {
                    InfoRecord.recording("Click_PauseRecording", bar.recordSource)
                    KorvantaEngine.pauseRecord()
                } else if (KorvantaEngine.recordStatus === KorvantaEngine.RecordStatus_Paused) {
                    InfoRecord.recording("Click_ContinueRecording", bar.recordSource)
                    KorvantaEngine.resumeRecord()
                }
            }
        }
        Item {
            width: 1 + 4
            height: 42
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                x: 4
                width: 1
                height: 42
                color: OkuTheme.splitLineColor
            }
        }
        Item {
            width: Math.max(timeText.width, soundMissingNote.width) + 4
            height: timeText.height
            anchors.verticalCenter: parent.verticalCenter
            OkuText {
                id: timeText
                objectName: "timeText"
                x: 4
                leftPadding: 18
                text: KorvantaEngine.recordDurationString
                font.bold: true
                font.pixelSize: 17
                Rectangle {
                    x: 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: OkuTheme.redColor
                }
            }
            Row {
                id: soundMissingNote
                objectName: "soundMissingNote"
                x: 4
                anchors.top: timeText.bottom
                anchors.topMargin: 2
                spacing: 4
                visible: bar.soundMissing
                OkuFontText {
                    text: "\ue640"
                    font.pixelSize: 14
                    color: OkuTheme.yellowColor
                    anchors.verticalCenter: parent.verticalCenter
                }
                OkuText {
                    text: qsTranslate("QObject", "No sound")
                    font.pixelSize: 12
                    color: OkuTheme.yellowColor
                    anchors.verticalCenter: parent.verticalCenter
                }
                HoverHandler {
                    id: soundMissingHover
                }
                OkuToolTip {
                    text: qsTranslate("QObject", "The sound server does not answer: silence is recorded until it is back.")
                    visible: soundMissingHover.hovered
                }
            }
        }
        Item {
            width: 56 + 4
            height: 56
            anchors.verticalCenter: parent.verticalCenter
            MouseArea {
                id: stopArea
                objectName: "stopButton"
                x: 4
                width: 56
                height: 56
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    InfoRecord.recording("Click_StopRecording", bar.recordSource)
                    bar.stopRecording()
                }
                Image {
                    anchors.centerIn: parent
                    source: "qrc:/images/icons/recordStop.png"
                    sourceSize: Qt.size(112, 112)
                    width: stopArea.containsMouse ? 60 : 56
                    height: width
                    Behavior on width { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                }
                OkuToolTip {
                    text: qsTranslate("QObject", "Stop")
                    visible: stopArea.containsMouse
                }
            }
        }
    }

    OkuMessageBox {
        id: tipsMessageBox
        objectName: "tipsMessageBox"
        property int type: 0
        visible: false
        messageText: type === 0 ? qsTranslate("QObject", "Restart Recording")
                   : type === 1 ? qsTranslate("QObject", "Delete Recording")
                   : qsTranslate("QObject", "Disk Space Warning")
        subMessageText: type === 0 ? qsTranslate("QObject", "Are you sure you want to restart the recording? The current recording will be discarded.")
                      : type === 1 ? qsTranslate("QObject", "Are you sure you want to delete the recording?")
                      : qsTranslate("QObject", "Recording stopped due to low disk space.")
        acceptText: qsTranslate("QObject", "Yes")
        cancelText: qsTranslate("QObject", "No")
        cancelButtonVisible: type !== 2
        onVisibleChanged: {
            if (visible) {
                const s = bar.screen
                if (s) {
                    x = s.virtualX + (s.width - width) / 2
                    y = s.virtualY + (s.height - height) / 2
                }
            }
        }
        onAccepted: {
            if (type === 0) {
                InfoRecord.resultReRecording("Delete")
                KorvantaEngine.restartRecord()
            } else if (type === 1) {
                InfoRecord.resultDeleteRecording("Delete")
                bar.deleteRecord()
            } else {
                console.log("Disk space warning acknowledged")
                bar.stopRecording()
            }
        }
        onRejected: {
            if (type === 0)
                InfoRecord.resultReRecording("Cancel")
            else if (type === 1)
                InfoRecord.resultDeleteRecording("Cancel")
        }
    }

    Component {
        id: borderComponent
        BorderFullWindow {}
    }
    Component.onCompleted: borderWindow = borderComponent.createObject(null)
    Component.onDestruction: {
        if (borderWindow)
            borderWindow.destroy()
    }

    FloatingWindowHints {}
}
