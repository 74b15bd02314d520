import QtQuick
import QtQuick.Window
import KorvantaUtilsUI
import KorvantaRecordUI

// The countdown laid over the area about to be recorded: the numbers N … 1, a second each,
// then countdownfinish(true); "Cancel recording" gives countdownfinish(false).
OkuWindow {
    id: countdown

    property int totalCountdown: 3
    property int currentCountdown: 3
    property bool m_finished: false

    signal countdownfinish(var bstart)

    backgroundVisible: false
    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 600
    height: 350

    function showRecordRect(rect) {
        // The screen first, so that its scale converts the geometry.
        const s = OkuUtilsFunc.getScreenForPoint(Qt.point(rect.x + rect.width / 2, rect.y + rect.height / 2))
        if (s)
            screen = s
        x = rect.x
        y = rect.y
        width = rect.width
        height = rect.height
    }

    function hideAll() {
        content.visible = false
        countdown.opacity = 0
        countdown.visible = false
    }

    function finish(bstart) {
        if (m_finished)
            return
        m_finished = true
        rounds.stop()
        countdownfinish(bstart)
    }

    Component.onCompleted: {
        content.visible = true
        countdown.opacity = 1
        countdown.visible = true
        totalCountdown = gOkuSettings.recordingCountdown
        currentCountdown = totalCountdown
        if (totalCountdown <= 0) {
            // No rounds to run: it ends as after the last one.
            currentCountdown = 0
            hideAll()
            Qt.callLater(function() { finishTimer.restart() })
            return
        }
        rounds.loops = totalCountdown
        rounds.start()
    }

    Timer {
        id: finishTimer
        interval: 50
        onTriggered: countdown.finish(true)
    }

    SequentialAnimation {
        id: rounds
        NumberAnimation { target: number; property: "font.pixelSize"; from: 1; to: 100; duration: 200; easing.type: Easing.InExpo }
        PauseAnimation { duration: 500 }
        NumberAnimation { target: number; property: "font.pixelSize"; from: 100; to: 0; duration: 300; easing.type: Easing.OutQuart }
        ScriptAction {
            script: {
                countdown.currentCountdown -= 1
                if (countdown.currentCountdown <= 0) {
                    countdown.currentCountdown = 0
                    countdown.hideAll()
                    Qt.callLater(function() { finishTimer.restart() })
                }
            }
        }
    }

    Item {
        id: content
        anchors.fill: parent
        visible: countdown.currentCountdown > 0

        Rectangle {
            anchors.fill: parent
            color: "#80000000"
        }

        Column {
            anchors.centerIn: parent
            spacing: 40

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 200
                height: 200
                radius: 100
                color: OkuTheme.blueColor
                OkuText {
                    id: number
                    objectName: "countdownNumber"
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -6
                    text: countdown.currentCountdown
                    color: "#FFFFFF"
                    font.bold: true
                    font.pixelSize: 100
                }
            }
            OkuButton {
                objectName: "cancelCountdownButton"
                anchors.horizontalCenter: parent.horizontalCenter
                height: 36
                radius: 8
                font.pixelSize: 16
                text: qsTranslate("QObject", "Cancel recording")
                onClicked: {
                    rounds.stop()
                    countdown.currentCountdown = 0
                    countdown.hideAll()
                    Qt.callLater(function() {
                        finishTimer.stop()
                        countdown.finish(false)
                    })
                }
            }
            OkuLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                height: 39
                radius: 8
                leftPadding: 12 + 16 + 8
                rightPadding: 12
                backgroundColor: OkuTheme.backgroundHighColor
                font.pixelSize: 15
                font.weight: Font.Medium
                text: qsTranslate("QObject", "Mouse clicks automatically create a zoom effect during recording.")
                Image {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    sourceSize: Qt.size(32, 32)
                    source: "qrc:/images/icons/icon-tips.png"
                }
            }
        }
    }

    FloatingWindowHints {}
}
