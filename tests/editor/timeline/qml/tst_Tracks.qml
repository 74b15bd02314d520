import QtQuick
import QtTest
import KorvantaEditor 1.0

// The tracks' edits through their element views and through the track functions that the
// right panel calls, on the project's list models with the undo manager.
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
        name: "Tracks"
        when: windowShown

        // Lets the layout and the 200 ms animations of the element views finish.
        function settle(item) {
            waitForRendering(item);
            wait(250);
        }

        function openHarness(durationMs, slices, withCamera) {
            const path = fixture.makeProject(durationMs, slices === undefined ? [] : slices, withCamera === true);
            verify(path.length > 0, "project made");
            const harness = createTemporaryObject(harnessComponent, root);
            verify(harness.open(path), "project opened");
            settle(harness);
            harness.editCenterToolBar.cameraLayoutChecked = true;
            return harness;
        }

        function times(model, index) {
            const element = model.get(index);
            return [Number(element.startTime), Number(element.endTime)];
        }

        // Drags from a point of the view by dx pixels, in steps, as a hand would.
        function drag(view, x, dx, steps) {
            const from = view.mapToItem(root, x, view.height / 2);
            mousePress(root, from.x, from.y);
            if (steps === undefined)
                steps = 8;
            for (let i = 1; i <= steps; ++i)
                mouseMove(root, from.x + dx * i / steps, from.y);
            mouseRelease(root, from.x + dx, from.y);
        }

        function test_zoomStepStopsAtItsNeighbourAndAtZero() {
            const harness = openHarness(20000);
            const panel = harness.timelinePanel;
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            zooms.insert(0, { elementId: "z1", startTime: 2000, endTime: 4000, zooms: 2.0 });
            zooms.insert(1, { elementId: "z2", startTime: 6000, endTime: 8000, zooms: 2.0 });
            settle(harness);
            const first = panel.zoomTrack.getItemViewAt(0);
            const count = UndoManager.count;
            drag(first, first.width / 2, panel.timeToPixel(5000));
            compare(times(zooms, 0), [4000, 6000]);
            compare(UndoManager.count, count + 1);
            settle(harness);
            drag(panel.zoomTrack.getItemViewAt(0), first.width / 2, -panel.timeToPixel(4500));
            compare(times(zooms, 0), [0, 2000]);
            // Two moves of one element in a row are one step.
            compare(UndoManager.count, count + 1);
            UndoManager.undo();
            compare(times(zooms, 0), [2000, 4000]);
            settle(harness);
            // The last step stops at the edited length.
            drag(panel.zoomTrack.getItemViewAt(1), 20, panel.timeToPixel(30000));
            compare(times(zooms, 1), [18000, 20000]);
        }

        function test_shortTrimsAndCutsNearEndsAreRefused() {
            const harness = openHarness(6000, [{ startTime: 0, endTime: 3000 }, { startTime: 3000, endTime: 6000 }]);
            const track = harness.timelinePanel.videoTrack;
            const slices = harness.globalEditMetadata.videoClipListModel;
            // Leaving 200 ms is allowed, less is not.
            compare(track.logic.proposeResizeLeft(0, 2800).start, 2800);
            compare(track.logic.proposeResizeLeft(0, 2801), {});
            compare(track.logic.proposeResizeRight(1, -2801), {});
            const item = track.getItemViewAt(0);
            const count = UndoManager.count;
            drag(item, 4, harness.timelinePanel.timeToPixel(2900), 1);
            compare(times(slices, 0), [0, 3000]);
            compare(UndoManager.count, count);
            // A cut is offered only further than 200 ms from both ends.
            verify(!track.logic.canCutAt(0, 200));
            verify(track.logic.canCutAt(0, 201));
            verify(!track.logic.canCutAt(0, 2800));
            verify(track.logic.canCutAt(0, 2799));
            verify(!track.logic.cutAtPreview(0, 150));
            compare(slices.count, 2);
        }

        function test_leftTrimKeepsThePlaceAndLaterSlicesFollow() {
            const harness = openHarness(6000, [{ startTime: 0, endTime: 2000 }, { startTime: 2000, endTime: 4000 },
                                               { startTime: 4000, endTime: 6000 }]);
            const track = harness.timelinePanel.videoTrack;
            const slices = harness.globalEditMetadata.videoClipListModel;
            const second = track.getItemViewAt(1);
            second.resizedLeft(500);
            compare(times(slices, 1), [2500, 4000]);
            compare(second.previewStartTime, 2000);
            compare(second.previewEndTime, 3500);
            compare(track.getItemViewAt(2).previewStartTime, 3500);
            compare(track.getItemViewAt(2).previewEndTime, 5500);
            tryCompare(harness.timelinePanel, "previewTotalDuration", 5500);
            UndoManager.undo();
            compare(times(slices, 1), [2000, 4000]);
            compare(track.getItemViewAt(2).previewStartTime, 4000);
            tryCompare(harness.timelinePanel, "previewTotalDuration", 6000);
            settle(harness);

            // The same by hand on the left edge handle.
            const panel = harness.timelinePanel;
            drag(track.getItemViewAt(1), 3, panel.timeToPixel(500));
            const trimmed = times(slices, 1)[0] - 2000;
            verify(Math.abs(trimmed - 500) <= 10, "trimmed " + trimmed);
            compare(track.getItemViewAt(1).previewStartTime, 2000);
            compare(track.getItemViewAt(2).previewStartTime, 4000 - trimmed);
            UndoManager.undo();
            compare(times(slices, 1), [2000, 4000]);
        }

        function test_cutOfAFastSlice() {
            const harness = openHarness(6000, [{ startTime: 0, endTime: 6000, speed: 2.0 }]);
            const panel = harness.timelinePanel;
            const slices = harness.globalEditMetadata.videoClipListModel;
            verify(panel.videoTrack.logic.cutAtPreview(0, 1000));
            compare(slices.count, 2);
            compare(times(slices, 0), [0, 2000]);
            compare(times(slices, 1), [2000, 6000]);
            compare(slices.get(0).speed, 2.0);
            compare(slices.get(1).speed, 2.0);
            verify(slices.get(1).elementId !== slices.get(0).elementId);
            UndoManager.undo();
            compare(slices.count, 1);
            compare(times(slices, 0), [0, 6000]);

            // With the split tool: a click on the slice.
            panel.editMode = "cut";
            settle(harness);
            const item = panel.videoTrack.getItemViewAt(0);
            mouseClick(item, panel.timeToPixel(1000), item.height / 2);
            compare(slices.count, 2);
            const left = times(slices, 0)[1];
            verify(Math.abs(left - 2000) <= 2 * 1000 / panel.pixelsPerSecond + 2, "cut at " + left);
        }

        function test_onlySliceCannotBeDeleted() {
            const harness = openHarness(6000);
            const panel = harness.timelinePanel;
            const slices = harness.globalEditMetadata.videoClipListModel;
            const clicked = [];
            panel.trackItemClicked.connect((trackId, item, canDelete) => clicked.push([trackId, canDelete]));
            mouseClick(panel.videoTrack.getItemViewAt(0), 40, 10);
            compare(clicked, [["video", false]]);
            verify(!panel.canDeleteTrackItem("video", 0));
            const count = UndoManager.count;
            ignoreWarning("[BaseTrack] Cannot delete the last video track item");
            panel.removeTrackItem("video", slices.get(0));
            compare(slices.count, 1);
            compare(UndoManager.count, count);
        }

        function test_undoOfARemovalRestoresTheSlice() {
            const harness = openHarness(6000, [{ startTime: 0, endTime: 2000 }, { startTime: 2000, endTime: 4000, speed: 1.5 },
                                               { startTime: 4000, endTime: 6000 }]);
            const panel = harness.timelinePanel;
            const slices = harness.globalEditMetadata.videoClipListModel;
            const removed = slices.get(1);
            const removedSignals = [];
            panel.trackItemRemoved.connect((trackId, index) => removedSignals.push([trackId, index]));
            // Delete key on the focused slice.
            mouseClick(panel.videoTrack.getItemViewAt(1), 30, 10);
            keyClick(Qt.Key_Delete);
            compare(slices.count, 2);
            compare(removedSignals, [["video", 1]]);
            compare(panel.videoTrack.getItemViewAt(1).previewStartTime, 2000);
            UndoManager.undo();
            compare(slices.count, 3);
            compare(slices.get(1), removed);
            compare(panel.videoTrack.getItemViewAt(2).previewStartTime, 2000 + Math.floor(2000 / 1.5));
        }

        function test_addButtonOnlyInWideGaps() {
            const harness = openHarness(20000);
            const panel = harness.timelinePanel;
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            zooms.insert(0, { elementId: "z1", startTime: 2000, endTime: 4000, zooms: 2.0 });
            zooms.insert(1, { elementId: "z2", startTime: 5000, endTime: 9000, zooms: 2.0 });
            settle(harness);
            const track = panel.zoomTrack;
            const button = track.addButton;
            const y = track.height / 2;
            mouseMove(track, panel.timeToPixel(3000), y);       // over an element
            verify(!button.visible);
            mouseMove(track, panel.timeToPixel(4500), y);       // a 1 s gap
            verify(!button.visible);
            mouseMove(track, panel.timeToPixel(12000), y);      // 9 s .. 20 s
            tryVerify(() => button.visible);
            verify(button.x >= panel.timeToPixel(9000) - 0.5);
            mouseMove(track, panel.timeToPixel(9100), y);       // kept inside its gap
            fuzzyCompare(button.x, panel.timeToPixel(9000), 0.5);
            mouseMove(track, panel.timeToPixel(19900), y);
            fuzzyCompare(button.x + button.width, panel.timeToPixel(20000), 0.5);
            mouseMove(track, panel.timeToPixel(1000), y);       // 0 .. 2 s fits exactly
            verify(button.visible);
            mouseClick(track, panel.timeToPixel(1000), y);
            compare(zooms.count, 3);
            compare(times(zooms, 0), [0, 2000]);
            compare(zooms.get(0).zooms, 2.0);
        }

        function test_newRecordingGetsOneSlice() {
            const path = fixture.makeProject(12500, [], false);
            const harness = createTemporaryObject(harnessComponent, root);
            verify(harness.open(path));
            const slices = harness.globalEditMetadata.videoClipListModel;
            compare(slices.count, 1);
            compare(times(slices, 0), [0, 12500]);
            compare(slices.get(0).speed, 1.0);
            verify(slices.get(0).elementId.startsWith("video_"));
            compare(UndoManager.count, 0);
            compare(fixture.saves(), 1, "saved once");
            const id = slices.get(0).elementId;
            harness.destroy();
            wait(0);
            const again = createTemporaryObject(harnessComponent, root);
            verify(again.open(path));
            compare(again.globalEditMetadata.videoClipListModel.count, 1);
            compare(again.globalEditMetadata.videoClipListModel.get(0).elementId, id);
            compare(fixture.saves(), 0, "nothing to save on reopening");
        }

        function test_labels() {
            const harness = openHarness(6000);
            const panel = harness.timelinePanel;
            const slices = harness.globalEditMetadata.videoClipListModel;
            slices.setProperty(0, "endTime", 125400);
            slices.setProperty(0, "speed", 1.5);
            compare(panel.videoTrack.getItemViewAt(0).label, "2m05s 1.5X");
            slices.setProperty(0, "endTime", 65000);
            slices.setProperty(0, "speed", 1.0);
            compare(panel.videoTrack.getItemViewAt(0).label, "1m05s 1.0X");
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            zooms.insert(0, { elementId: "z", startTime: 100, endTime: 2100, zooms: 2 });
            compare(panel.zoomTrack.getItemViewAt(0).label, "Zoom 2.0X");
            harness.globalEditMetadata.cameraClipListModel.insert(0, { elementId: "c", startTime: 0, endTime: 5000 });
            compare(panel.cameraTrack.getItemViewAt(0).label, "Camera Layout");
        }

        // A long track has views only for the elements in and near the view; a view follows
        // its element when rows before it go, and the checked element keeps its view.
        function test_viewsOnlyForWhatIsInView() {
            const harness = openHarness(600000);
            const panel = harness.timelinePanel;
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            for (let i = 0; i < 300; ++i)
                zooms.insert(i, { elementId: "z" + i, startTime: i * 2000, endTime: i * 2000 + 1000, zooms: 2.0 });
            settle(harness);
            const track = panel.zoomTrack;
            compare(track.itemCount, 300);
            // 30.1 s in view and a quarter of a view either side: some 23 steps.
            verify(track.viewCount > 10 && track.viewCount <= 32, "views: " + track.viewCount);
            verify(track.getItemViewAt(0) !== null);
            compare(track.getItemViewAt(299), null);
            panel.flickable.contentX = panel.timeToPixel(300000);
            settle(harness);
            verify(track.viewCount > 10 && track.viewCount <= 32, "views: " + track.viewCount);
            compare(track.getItemViewAt(0), null);
            const shown = track.getItemViewAt(155);
            verify(shown !== null);
            compare(shown.model.elementId, "z155");
            mouseMove(shown, shown.width / 2, 10);
            mouseClick(shown, shown.width / 2, 10);
            compare(panel.checkedElementId, "z155");
            // A removal far before the view: the view stays with its element at its new row.
            verify(track.removeItem(0));
            compare(shown.itemIndex, 154);
            compare(shown.model.elementId, "z155");
            compare(shown.previewStartTime, 310000);
            verify(track.getItemViewAt(154) === shown);
            // Scrolled away, the checked element keeps its view; the others go.
            panel.flickable.contentX = 0;
            settle(harness);
            verify(track.getItemViewAt(154) === shown);
            verify(track.viewCount <= 33, "views: " + track.viewCount);
            UndoManager.undo();
            compare(zooms.count, 300);
            compare(shown.itemIndex, 155);
        }

        // A scroll hands the views of elements that left the view to those that came into it,
        // each placed at once where its new element lies.
        function test_scrollHandsViewsOn() {
            const harness = openHarness(600000);
            const panel = harness.timelinePanel;
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            for (let i = 0; i < 300; ++i)
                zooms.insert(i, { elementId: "z" + i, startTime: i * 2000, endTime: i * 2000 + 1000, zooms: 2.0 });
            const track = panel.zoomTrack;
            panel.flickable.contentX = panel.timeToPixel(200000);
            settle(harness);
            const before = [];
            for (let i = 0; i < track.viewCount; ++i)
                before.push(track.trackRepeater.itemAt(i));
            panel.flickable.contentX = panel.timeToPixel(215000);
            settle(harness);
            let made = 0;
            for (let i = 0; i < track.viewCount; ++i) {
                const view = track.trackRepeater.itemAt(i);
                if (before.indexOf(view) < 0)
                    ++made;
                compare(view.model.elementId, "z" + view.itemIndex);
                compare(view.previewStartTime, view.itemIndex * 2000);
                fuzzyCompare(view.x, panel.timeToPixel(view.itemIndex * 2000), 0.5);
            }
            verify(made <= Math.max(0, track.viewCount - before.length), "views made: " + made);
            verify(track.getItemViewAt(100) === null);
            verify(track.getItemViewAt(115) !== null);
        }

        // A view handed to another element in the middle of a drag drops the drag: its release
        // moves nothing.
        function test_dragEndsWhenItsViewIsHandedOn() {
            const harness = openHarness(600000);
            const panel = harness.timelinePanel;
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            for (let i = 0; i < 300; ++i)
                zooms.insert(i, { elementId: "z" + i, startTime: i * 2000, endTime: i * 2000 + 1000, zooms: 2.0 });
            const track = panel.zoomTrack;
            panel.flickable.contentX = panel.timeToPixel(200000);
            settle(harness);
            const view = track.getItemViewAt(100);
            mousePress(view, view.width / 2, 10);
            mouseMove(view, view.width / 2 + 20, 10);
            verify(view.isDragging);
            panel.flickable.contentX = panel.timeToPixel(400000);
            settle(harness);
            verify(view.model.elementId !== "z100", "handed on");
            verify(!view.isDragging);
            mouseRelease(view, view.width / 2, 10);
            for (let i = 0; i < 300; ++i)
                compare(track.logic.previewStart(i), i * 2000);
        }

        function test_addInAGap_data() {
            return [
                { tag: "zoom", track: "zoomTrack", model: "zoomEventListModel", duration: 2000, end: 2003 },
                { tag: "camera", track: "cameraTrack", model: "cameraClipListModel", duration: 5000, end: 5003 },
            ];
        }
        function test_addInAGap(data) {
            const harness = openHarness(20000, [], true);
            const panel = harness.timelinePanel;
            const model = harness.globalEditMetadata[data.model];
            const track = panel[data.track];
            compare(track.defaultItemDuration, data.duration);
            verify(track.addItem(3.4, track.defaultItemDuration));
            compare(model.count, 1);
            compare(times(model, 0), [3, data.end]);
            const id = model.get(0).elementId;
            verify(id.startsWith(track.trackId + "_"));
            UndoManager.undo();
            compare(model.count, 0);
            UndoManager.redo();
            compare(model.count, 1);
            compare(model.get(0).elementId, id);
            compare(times(model, 0), [3, data.end]);
            // No room left there for another one.
            verify(!track.addItem(1000, track.defaultItemDuration));
        }
    }
}
