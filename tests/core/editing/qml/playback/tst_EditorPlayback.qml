import QtQuick
import QtTest
import korvanta_core 1.0

// A project recorded by the recording engine, opened, played, sought and re-padded.
Rectangle {
    id: root
    width: 480
    height: 270
    color: "white"

    EditMetadata {
        id: settings
    }
    PreviewOutput {
        id: output
        anchors.fill: parent
        outputType: PreviewOutput.OutputType_Playback
    }

    SignalSpy {
        id: times
        target: editor
        signalName: "updateRealTime"
    }

    TestCase {
        name: "EditorPlayback"
        when: windowShown

        function differs(a, b, x, y) {
            const p = a.pixel(x, y)
            const q = b.pixel(x, y)
            return Math.abs(p.r - q.r) + Math.abs(p.g - q.g) + Math.abs(p.b - q.b) > 0.15
        }

        function test_playSeekAndPad() {
            const project = fixture.recordProject(2500)
            verify(project.length > 0, "a recording")
            output.korvantaEditor = editor
            verify(editor.openProject(project))
            verify(editor.pause)
            settings.init(editor)
            verify(settings.duration > 2000)
            compare(settings.padding, 0)
            // A new recording has no slices; the editor's timeline makes one of all of it.
            const slices = settings.videoClipListModel
            compare(slices.rowCount(), 0)
            slices.insert(0, { elementId: "whole", startTime: 0, endTime: settings.duration, speed: 1.0 })
            editor.seekToFrameByMs(0)
            // The first picture replaces the white of the window.
            tryVerify(function() {
                const p = grabImage(root).pixel(240, 135)
                return p.r < 0.9 || p.g < 0.9 || p.b < 0.9
            }, 10000, "first picture")

            // One second of play. The sound device clocks it; when its first requests come
            // late, the clock catches up at once and the play may end by itself: play again.
            let played = -1
            for (let attempt = 0; attempt < 3 && played < 0; ++attempt) {
                editor.seekToFrameByMs(0)
                times.clear()
                editor.togglePause()
                verify(!editor.pause)
                tryVerify(function() { return times.count > 0 }, 8000, "the clock runs")
                wait(1000)
                if (editor.pause)
                    continue
                editor.togglePause()
                // The end may pause the play just before our own toggle, which then resumes it.
                if (!editor.pause) {
                    editor.togglePause()
                    continue
                }
                played = times.signalArguments[times.count - 1][0] - times.signalArguments[0][0]
            }
            verify(played >= 700 && played <= 1800, "played " + played + " ms")

            times.clear()
            editor.seekToFrameByMs(300)
            compare(times.count, 1)
            compare(times.signalArguments[0][0], 300)
            waitForRendering(output)
            wait(300)
            const before = grabImage(root)
            before.save(fixture.screenshotPath("editor-playback-padding0"))

            settings.padding = 30
            compare(settings.padding, 30)
            tryVerify(function() {
                const after = grabImage(root)
                return differs(before, after, 4, 135) && differs(before, after, 240, 4)
            }, 5000, "the frame shows the padding")
            grabImage(root).save(fixture.screenshotPath("editor-playback-padding30"))
            editor.closeProject()
        }
    }
}
