import QtQuick
import QtTest
import KorvantaEditor 1.0
import korvanta_core 1.0

// What the timeline shows is what plays: after a cut, a removal and a speed change, playing
// across the cut shows no picture of the removed part, and the length adds up.
Item {
    id: root
    width: 1220
    height: 560

    Component {
        id: harnessComponent
        TimelineHarness {}
    }

    // What the preview shows, at the canvas' own shape.
    PreviewOutput {
        id: output
        x: 0
        y: 0
        width: 320
        height: 180
        z: 10
        outputType: PreviewOutput.OutputType_Playback
    }

    TestCase {
        name: "EditPlays"
        when: windowShown

        function test_playAcrossTheCut() {
            const path = fixture.makeProject(6000, [], false);
            const harness = createTemporaryObject(harnessComponent, root);
            harness.y = 200;
            output.korvantaEditor = KorvantaEditor;
            verify(harness.open(path));
            const panel = harness.timelinePanel;
            const slices = harness.globalEditMetadata.videoClipListModel;
            const track = panel.videoTrack;
            verify(track.logic.cutAtPreview(0, 2000));
            verify(track.logic.cutAtPreview(1, 3000));
            compare(slices.count, 3);
            panel.removeTrackItem("video", track.getItemViewAt(1).model);
            panel.setVideoTrackItemSpeed(track.getItemViewAt(1).model, 2.0);
            let expected = 0;
            for (let i = 0; i < slices.count; ++i) {
                const slice = slices.get(i);
                expected += (slice.endTime - slice.startTime) / slice.speed;
            }
            compare(expected, 3500);
            tryCompare(panel, "previewTotalDuration", expected);
            compare(harness.editCenterToolBar.totalTimeText.text, panel.formatTime(expected));

            KorvantaEditor.seekToFrameByMs(1200);
            wait(200);
            tryVerify(() => fixture.shownTimeIn(output) === 1200, 5000, "the paused picture");
            const seen = [];
            KorvantaEditor.togglePause();
            const started = Date.now();
            while (!KorvantaEditor.pause && Date.now() - started < 8000) {
                const shown = fixture.shownTimeIn(output);
                if (shown >= 0)
                    seen.push(shown);
                wait(40);
            }
            if (!KorvantaEditor.pause)
                KorvantaEditor.togglePause();
            verify(seen.length > 10, "pictures read: " + seen.length);
            verify(seen.some(t => t < 2000), "before the cut: " + seen);
            verify(seen.some(t => t >= 3000), "after the cut: " + seen);
            verify(!seen.some(t => t > 2000 && t < 3000), "removed part shown: " + seen);
            // Past the cut the pictures run at twice the speed of the clock.
            verify(seen.some(t => t >= 5000), "the fast slice reaches its end: " + seen);
        }
    }
}
