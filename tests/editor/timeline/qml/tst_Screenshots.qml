import QtQuick
import QtTest
import KorvantaEditor 1.0

// Pictures of the timeline and the tool bar for a person to look at. The harness sits low in
// the window, as the tool bar does in the editor, so that its menus open upwards in full.
Item {
    id: root
    width: 1220
    height: 650

    Component {
        id: harnessComponent
        TimelineHarness {}
    }

    TestCase {
        name: "Screenshots"
        when: windowShown

        // Waits until the element views have reached their places.
        function settled(panel) {
            const tracks = [panel.videoTrack, panel.zoomTrack, panel.cameraTrack];
            tryVerify(() => tracks.every(track => {
                for (let i = 0; i < track.viewCount; ++i) {
                    const item = track.trackRepeater.itemAt(i);
                    if (Math.abs(item.x - panel.timeToPixel(item.previewStartTime)) > 0.5)
                        return false;
                }
                return true;
            }), 5000, "element views in place");
        }

        function shownCutCursors(panel) {
            let shown = 0;
            for (const track of [panel.videoTrack, panel.zoomTrack, panel.cameraTrack]) {
                for (let i = 0; i < track.viewCount; ++i) {
                    const glyph = findChild(track.trackRepeater.itemAt(i), "cutCursor");
                    if (glyph && glyph.visible)
                        ++shown;
                }
            }
            return shown;
        }

        function test_pictures() {
            const path = fixture.makeProject(90000, [{ startTime: 0, endTime: 30000 }, { startTime: 30000, endTime: 60000, speed: 2.0 },
                                                     { startTime: 62000, endTime: 90000 }], true);
            const harness = createTemporaryObject(harnessComponent, root, { y: 300 });
            verify(harness.open(path));
            harness.editCenterToolBar.cameraLayoutChecked = true;
            const meta = harness.globalEditMetadata;
            const panel = harness.timelinePanel;
            meta.zoomEventListModel.insert(0, { elementId: "z1", startTime: 2000, endTime: 5000, zooms: 2.0 });
            meta.zoomEventListModel.insert(1, { elementId: "z2", startTime: 9000, endTime: 14000, zooms: 3.5, isActive: false });
            meta.zoomEventListModel.insert(2, { elementId: "z3", startTime: 20000, endTime: 26000, zooms: 1.5 });
            meta.cameraClipListModel.insert(0, { elementId: "c1", startTime: 4000, endTime: 12000 });
            meta.cameraClipListModel.insert(1, { elementId: "c2", startTime: 40000, endTime: 52000 });
            settled(panel);
            verify(fixture.saveWindow(root, "timeline-opened").length > 0);
            panel.zoomLevel = 60;
            panel.flickable.contentX = panel.timeToPixel(8000);
            settled(panel);
            // A hand comes over the step before it clicks it.
            mouseMove(panel.zoomTrack.getItemViewAt(1), 30, 10);
            mouseClick(panel.zoomTrack.getItemViewAt(1), 30, 10);
            compare(panel.checkedElementId, "z2");
            verify(fixture.saveWindow(root, "timeline-zoomed-selected").length > 0);
            // The add button in the gap after the first zoom step.
            mouseMove(panel.zoomTrack, panel.timeToPixel(16000), 20);
            tryVerify(() => panel.zoomTrack.addButton.visible);
            verify(fixture.saveWindow(root, "timeline-add-button").length > 0);
            // The split tool's cursor over a slice.
            panel.editMode = "cut";
            mouseMove(panel, 300, 30);
            mouseMove(panel.videoTrack.getItemViewAt(0), panel.timeToPixel(11000), 20);
            wait(100);
            compare(shownCutCursors(panel), 1, "the cut cursor shows under the pointer only");
            verify(fixture.saveWindow(root, "timeline-cut-cursor").length > 0);
            panel.editMode = "select";
            const bar = harness.editCenterToolBar;
            mouseClick(bar.ratioButton, bar.ratioButton.width / 2, bar.ratioButton.height / 2);
            tryVerify(() => bar.ratioMenu.opened);
            wait(300);
            verify(fixture.saveWindow(root, "toolbar-ratio-menu").length > 0);
            bar.ratioMenu.close();
            mouseClick(bar.trackButton, 20, bar.trackButton.height / 2);
            tryVerify(() => bar.trackMenu.opened);
            wait(300);
            verify(fixture.saveWindow(root, "toolbar-track-menu").length > 0);
            bar.trackMenu.close();
        }
    }
}
