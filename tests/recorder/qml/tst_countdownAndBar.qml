import QtQuick
import QtTest
import KorvantaEngine 1.0

// The countdown's timing and cancel, and the recording bar with its border window.
// The first screen runs at scale 2, the second at 1.
Item {
    id: root
    width: 200
    height: 200

    function create(url) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready)
            throw new Error(component.errorString())
        return component.createObject(null)
    }

    TestCase {
        name: "Countdown"
        when: windowShown

        function test_threeNumbersASecondEachThenStart() {
            gOkuSettings.recordingCountdown = 3
            const shown = []
            const finishes = []
            const started = Date.now()
            const countdown = create("qrc:/qml/RecordStartCountdown.qml")
            countdown.countdownfinish.connect(function(b) { finishes.push([b, Date.now() - started]) })
            countdown.showRecordRect(Qt.rect(2100, 100, 800, 500))
            compare(Qt.rect(countdown.x, countdown.y, countdown.width, countdown.height), Qt.rect(2100, 100, 800, 500))
            for (const at of [500, 1500, 2500]) {
                wait(at - (Date.now() - started))
                shown.push(countdown.currentCountdown)
            }
            compare(shown, [3, 2, 1])
            tryVerify(() => finishes.length === 1, 2000)
            compare(finishes[0][0], true)
            verify(finishes[0][1] >= 2950 && finishes[0][1] <= 3500, finishes[0][1])
            verify(!countdown.visible)
            wait(200)
            compare(finishes.length, 1)
            countdown.destroy()
        }

        function test_picture() {
            gOkuSettings.recordingCountdown = 3
            const countdown = create("qrc:/qml/RecordStartCountdown.qml")
            countdown.showRecordRect(Qt.rect(2100, 100, 800, 500))
            wait(600)
            screenShooter.shoot("countdown")
            countdown.destroy()
        }

        function test_noCountdownRunsNoRound() {
            gOkuSettings.recordingCountdown = 0
            const finishes = []
            const countdown = create("qrc:/qml/RecordStartCountdown.qml")
            let sizes = 0
            findChild(countdown, "countdownNumber").fontChanged.connect(() => ++sizes)
            countdown.countdownfinish.connect(function(b) { finishes.push(b) })
            tryVerify(() => finishes.length === 1, 2000)
            compare(finishes, [true])
            compare(sizes, 0, "no round animated the number")
            verify(!countdown.visible)
            countdown.destroy()
        }

        function test_cancelDuringTheSecondNumber() {
            gOkuSettings.recordingCountdown = 3
            const finishes = []
            const countdown = create("qrc:/qml/RecordStartCountdown.qml")
            countdown.countdownfinish.connect(function(b) { finishes.push(b) })
            tryCompare(countdown, "currentCountdown", 2, 2000)
            mouseClick(findChild(countdown, "cancelCountdownButton"))
            tryVerify(() => finishes.length === 1)
            wait(2500)
            compare(finishes, [false])
            countdown.destroy()
        }
    }

    TestCase {
        name: "RecordingBar"
        when: windowShown

        property var bar: null

        function init() {
            bar = create("qrc:/qml/RecordingBar.qml")
            usageEvents.clear()
            wait(50) // the kit's buttons take clicks once they have settled
        }
        function cleanup() {
            bar.tipsMessageBox.visible = false
            bar.hideBorder()
            bar.destroy()
            bar = null
        }

        // The recorder declares the bar inside its main window, which is hidden while recording.
        function test_shownWhileTheDeclaringWindowIsHidden() {
            const holder = Qt.createQmlObject('import QtQuick; import QtQuick.Window; import "qrc:/qml";'
                                              + 'Window { visible: false; property alias bar: inner;'
                                              + ' RecordingBar { id: inner } }', root)
            const inner = holder.bar
            inner.recordPixRect = Qt.rect(200, 100, 800, 600)
            inner.show()
            inner.showBorder()
            tryVerify(() => inner.visibility !== Window.Hidden && inner.visible, 3000)
            tryVerify(() => inner.borderWindow.visible, 3000)
            wait(300)
            verify(inner.visibility !== Window.Hidden)
            inner.hideBorder()
            holder.destroy()
        }

        function test_borderAreaOnAScaledScreen() {
            bar.recordPixRect = Qt.rect(200, 100, 800, 600)
            bar.show()
            bar.showBorder()
            const border = bar.borderWindow
            verify(border.visible)
            compare(Qt.rect(border.x, border.y, border.width, border.height), Qt.rect(0, 0, 960, 540))
            compare(Qt.rect(border.areaX, border.areaY, border.areaW, border.areaH), Qt.rect(100, 50, 400, 300))
            verify(border.flags & Qt.WindowTransparentForInput)
            compare(border.title, "PendralExcludeWnd")
            bar.x = 300
            bar.y = 300
            wait(400)
            screenShooter.shoot("recording-bar")
        }

        // The engine says when recorded sound is missing; the bar shows it under the time,
        // inside its panel, and nothing of it otherwise.
        function test_soundMissingShownWhileItIs() {
            bar.recordPixRect = Qt.rect(200, 100, 800, 600)
            bar.show()
            bar.x = 300
            bar.y = 300
            const note = findChild(bar, "soundMissingNote")
            compare(bar.soundMissing, KorvantaEngine.soundMissing)
            compare(KorvantaEngine.soundMissing, false)
            verify(!note.visible)
            wait(300)
            screenShooter.shoot("recording-bar-sound")
            bar.soundMissing = true
            verify(note.visible)
            const time = findChild(bar, "timeText")
            const at = note.mapToItem(bar.contentItem, 0, 0)
            verify(at.y >= time.mapToItem(bar.contentItem, 0, time.height).y, "under the time")
            verify(at.y + note.height <= bar.height - 20 - 8, "inside the panel")
            verify(at.x + note.width <= findChild(bar, "stopButton").mapToItem(bar.contentItem, 0, 0).x, "left of stop")
            wait(300)
            screenShooter.shoot("recording-bar-no-sound")
        }

        function test_wholeDisplayShowsNoDimming() {
            bar.recordPixRect = Qt.rect(1920, 0, 1920, 1080)
            bar.show()
            bar.showBorder()
            const border = bar.borderWindow
            compare(Qt.rect(border.areaX, border.areaY, border.areaW, border.areaH), Qt.rect(0, 0, 1920, 1080))
            for (const name of ["dimAbove", "dimBelow", "dimLeft", "dimRight"]) {
                const dim = findChild(border, name)
                verify(dim.width === 0 || dim.height === 0, name)
            }
        }

        function test_barGoesToTheBottomRightOfItsScreen() {
            bar.recordPixRect = Qt.rect(200, 100, 800, 600)
            bar.x = 100
            bar.y = 100
            bar.show()
            bar.showBorder()
            compare(Qt.point(bar.x, bar.y), Qt.point(960 - 439, 540 - 116 - 40))
            // Moved to the other screen by the user: next time it shows there.
            bar.x = 2500
            bar.y = 300
            bar.showBorder()
            compare(Qt.point(bar.x, bar.y), Qt.point(1920 + 1920 - 439, 1080 - 116 - 40))
        }

        function test_noToTheRestartQuestionKeepsTheRecording() {
            // A real recording of a region of the second screen.
            let failure = ""
            verify(KorvantaEngine.addScreenRegionLayer(1, 100, 100, 640, 360, "Custom Area", "", () => {},
                                                       message => { failure = message }), failure)
            verify(KorvantaEngine.startRecord(() => {}, message => { failure = message }), failure)
            tryCompare(KorvantaEngine, "recordStatus", KorvantaEngine.RecordStatus_Recording, 5000)
            bar.show()
            mouseClick(findChild(bar, "restartButton"))
            tryVerify(() => bar.tipsMessageBox.visible)
            compare(bar.tipsMessageBox.type, 0)
            usageEvents.clear()
            const before = KorvantaEngine.recordDuration
            bar.tipsMessageBox.reject()
            const events = usageEvents.events
            compare(events.length, 2)
            compare(events[0].activity, "Result_ReRecording")
            compare(events[0].attributes.Result, "Cancel")
            compare(events[1].attributes.e_result_ixo, "Failed")
            // The same recording goes on.
            compare(KorvantaEngine.recordStatus, KorvantaEngine.RecordStatus_Recording)
            tryVerify(() => KorvantaEngine.recordDuration >= before + 1000, 5000)
            let stopped = false
            KorvantaEngine.stopRecord(() => { stopped = true }, message => { failure = message })
            tryVerify(() => stopped, 10000, failure)
            KorvantaEngine.removeAllScreenLayer()
        }

        function test_deleteConfirmedAndStop() {
            const deletes = Qt.createQmlObject('import QtTest; SignalSpy { signalName: "deleteRecord" }', root)
            const stops = Qt.createQmlObject('import QtTest; SignalSpy { signalName: "stopRecording" }', root)
            deletes.target = bar
            stops.target = bar
            bar.recordSource = "Custom"
            bar.show()
            mouseClick(findChild(bar, "deleteButton"))
            compare(usageEvents.events[0].activity, "Click_DeleteRecording")
            compare(usageEvents.events[0].source, "Custom")
            tryVerify(() => bar.tipsMessageBox.visible)
            compare(bar.tipsMessageBox.type, 1)
            bar.tipsMessageBox.accept()
            compare(deletes.count, 1)
            const results = usageEvents.events.filter(e => e.activity === "Result_DeleteRecording_ixo")
            compare(results[0].attributes.e_result_ixo, "Success")
            mouseClick(findChild(bar, "stopButton"))
            compare(stops.count, 1)
            // Pause does nothing while idle.
            mouseClick(findChild(bar, "pauseButton"))
            compare(KorvantaEngine.recordStatus, KorvantaEngine.RecordStatus_Idle)
            deletes.destroy()
            stops.destroy()
        }
    }
}
