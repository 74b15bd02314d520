import QtQuick
import QtTest
import KorvantaEditor 1.0

// The panel's mapping of time to pixels, its zoom and how it follows the play position, on
// projects made by the test.
Item {
    id: root
    width: 1220
    height: 350

    Component {
        id: harnessComponent
        TimelineHarness {}
    }

    TestCase {
        id: testCase
        name: "TimelinePanel"
        when: windowShown

        // Lets the layout and the 200 ms animations of the element views finish.
        function settle(item) {
            waitForRendering(item);
            wait(250);
        }

        function openHarness(durationMs, slices) {
            const path = fixture.makeProject(durationMs, slices === undefined ? [] : slices, false);
            verify(path.length > 0, "project made");
            const harness = createTemporaryObject(harnessComponent, root);
            verify(harness.open(path), "project opened");
            settle(harness);
            return harness;
        }

        function test_emptyProjectSpansTwoSeconds() {
            const harness = createTemporaryObject(harnessComponent, root);
            const panel = harness.timelinePanel;
            // Before a project: an empty ruler and the narrowest view at every level.
            compare(panel.previewTotalDuration, 0);
            compare(panel.maxVisibleSeconds, 2);
            for (const level of [0, 37, 100]) {
                panel.zoomLevel = level;
                compare(panel.visibleDuration, 2000, "level " + level);
            }
            // A recording shorter than the narrowest view behaves alike.
            const brief = openHarness(1000);
            compare(brief.timelinePanel.previewTotalDuration, 1000);
            for (const level of [0, 50, 100]) {
                brief.timelinePanel.zoomLevel = level;
                compare(brief.timelinePanel.visibleDuration, 2000);
            }
        }

        function test_openingZoom_data() {
            return [
                { tag: "20 s", duration: 20000, level: 0, visible: 20100 },
                { tag: "45 s", duration: 45000, level: 13.02, visible: 30100 },
                { tag: "15 min", duration: 900000, level: 52.52, visible: 30100 },
            ];
        }
        function test_openingZoom(data) {
            const panel = openHarness(data.duration).timelinePanel;
            compare(panel.previewTotalDuration, data.duration);
            fuzzyCompare(panel.zoomLevel, data.level, 0.005);
            fuzzyCompare(panel.visibleDuration, data.visible, 0.5);
            fuzzyCompare(panel.pixelsPerSecond, panel.flickable.width / (data.visible / 1000), 0.01);
        }

        function test_ctrlWheelRecordsEachStep() {
            const harness = openHarness(20000);
            const panel = harness.timelinePanel;
            const count = UndoManager.count;
            // At the widest view, wheeling down changes and records nothing.
            mouseWheel(panel, 400, 150, 0, -120, Qt.NoButton, Qt.ControlModifier);
            compare(panel.zoomLevel, 0);
            compare(UndoManager.count, count);
            // Without Ctrl the wheel does not zoom.
            mouseWheel(panel, 400, 150, 0, 120, Qt.NoButton, Qt.NoModifier);
            compare(panel.zoomLevel, 0);
            mouseWheel(panel, 400, 150, 0, 120, Qt.NoButton, Qt.ControlModifier);
            compare(panel.zoomLevel, 5);
            compare(UndoManager.count, count + 1);
            mouseWheel(panel, 400, 150, 0, 120, Qt.NoButton, Qt.ControlModifier);
            compare(panel.zoomLevel, 10);
            compare(UndoManager.count, count + 2);
            UndoManager.undo();
            compare(panel.zoomLevel, 5);
            UndoManager.undo();
            compare(panel.zoomLevel, 0);
            UndoManager.redo();
            compare(panel.zoomLevel, 5);
            // At the narrowest view, wheeling up records nothing.
            panel.zoomLevel = 100;
            const atTop = UndoManager.count;
            mouseWheel(panel, 400, 150, 0, 120, Qt.NoButton, Qt.ControlModifier);
            compare(panel.zoomLevel, 100);
            compare(UndoManager.count, atTop);
        }

        function test_viewFollowsThePlayHead() {
            const panel = openHarness(20000).timelinePanel;
            panel.zoomLevel = 100;       // 2.1 s in view
            const flick = panel.flickable;
            compare(flick.contentX, 0);
            const width = flick.width;
            // Past the right edge less 5 px: one page on.
            panel.currentPosition = Math.ceil(panel.pixelToTime(width - 4));
            fuzzyCompare(flick.contentX, width, 0.5);
            // Within the view: nothing moves.
            panel.currentPosition = Math.round(panel.pixelToTime(width * 1.5));
            fuzzyCompare(flick.contentX, width, 0.5);
            // Left of the view: the page starts at the play head.
            panel.currentPosition = 300;
            fuzzyCompare(flick.contentX, panel.timeToPixel(300), 0.5);
            // Negative positions are ignored.
            ignoreWarning("[TimelinePanel] onCurrentPositionChanged: currentPosition = -5");
            panel.currentPosition = -5;
            fuzzyCompare(flick.contentX, panel.timeToPixel(300), 0.5);
        }

        function test_zoomKeepsThePlayHeadInPlace() {
            const panel = openHarness(20000).timelinePanel;
            panel.zoomLevel = 60;
            panel.currentPosition = 12000;
            const before = panel.timeToPixel(panel.currentPosition) - panel.flickable.contentX;
            panel.zoomLevel = 70;
            fuzzyCompare(panel.timeToPixel(panel.currentPosition) - panel.flickable.contentX, before, 1);
        }

        function test_fasterSliceMovesThePlayPositionToTheNewEnd() {
            const panel = openHarness(6000).timelinePanel;
            KorvantaEditor.seekToFrameByMs(5000);
            tryCompare(panel, "currentPosition", 5000, 5000);
            const slice = panel.videoTrack.getItemViewAt(0);
            const count = UndoManager.count;
            // The same speed records nothing.
            panel.setVideoTrackItemSpeed(slice.model, 1.0);
            compare(UndoManager.count, count);
            panel.setVideoTrackItemSpeed(slice.model, 2.0);
            compare(UndoManager.count, count + 1);
            tryCompare(panel, "previewTotalDuration", 3000);
            tryCompare(panel, "currentPosition", 3000, 5000);
            UndoManager.undo();
            tryCompare(panel, "previewTotalDuration", 6000);
        }

        function test_clickOnTheRulerSeeks() {
            const panel = openHarness(20000).timelinePanel;
            mouseMove(panel, 500, 20);
            tryVerify(() => panel.previewCursor.visible);
            const target = Math.round(panel.previewPosition);
            verify(target > 0);
            mouseClick(panel, 500, 20);
            tryVerify(() => Math.abs(panel.currentPosition - target) <= 1, 5000);
            mouseMove(root, 5, 345);
            tryCompare(panel, "previewPosition", -1);
        }
    }
}
