import QtQuick
import QtTest
import KorvantaEditor 1.0

// Slice edits move and stretch the zoom steps and camera layouts of the visible tracks, in
// the same undo step as the slice edit.
Item {
    id: root
    width: 1220
    height: 350

    Component {
        id: harnessComponent
        TimelineHarness {}
    }

    TestCase {
        name: "Propagation"
        when: windowShown

        // Lets the layout and the 200 ms animations of the element views finish.
        function settle(item) {
            waitForRendering(item);
            wait(250);
        }

        function openHarness(durationMs, slices) {
            const path = fixture.makeProject(durationMs, slices, true);
            verify(path.length > 0, "project made");
            const harness = createTemporaryObject(harnessComponent, root);
            verify(harness.open(path), "project opened");
            settle(harness);
            harness.editCenterToolBar.cameraLayoutChecked = true;
            return harness;
        }

        function spans(model) {
            const list = [];
            for (let i = 0; i < model.count; ++i) {
                const element = model.get(i);
                list.push([element.elementId, Number(element.startTime), Number(element.endTime)]);
            }
            return list;
        }

        function fill(model, elements) {
            for (let i = 0; i < elements.length; ++i)
                model.insert(i, { elementId: elements[i][0], startTime: elements[i][1], endTime: elements[i][2] });
        }

        function test_rightTrimCutsTheZoomTrack() {
            const harness = openHarness(10000, [{ startTime: 0, endTime: 5000 }, { startTime: 5000, endTime: 10000 }]);
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            const before = [["a", 1000, 2000], ["b", 3000, 4500], ["c", 4600, 4900], ["d", 6000, 7000]];
            fill(zooms, before);
            const count = UndoManager.count;
            harness.timelinePanel.videoTrack.getItemViewAt(0).resizedRight(1000);
            compare(spans(zooms), [["a", 1000, 2000], ["b", 3000, 4000], ["d", 5000, 6000]]);
            compare(UndoManager.count, count + 1);
            UndoManager.undo();
            compare(spans(zooms), before);
            compare(Number(harness.globalEditMetadata.videoClipListModel.get(0).endTime), 5000);
        }

        function test_leftExtensionStretchesTheCameraTrack() {
            const harness = openHarness(10000, [{ startTime: 0, endTime: 4000 }, { startTime: 5000, endTime: 9000 }]);
            const cameras = harness.globalEditMetadata.cameraClipListModel;
            const before = [["a", 500, 1500], ["b", 2000, 6000], ["c", 6500, 8000]];
            fill(cameras, before);
            const slices = harness.globalEditMetadata.videoClipListModel;
            harness.timelinePanel.videoTrack.getItemViewAt(1).resizedLeft(-1000);
            compare(Number(slices.get(1).startTime), 4000);
            compare(spans(cameras), [["a", 500, 1500], ["b", 2000, 7000], ["c", 7500, 9000]]);
            UndoManager.undo();
            compare(spans(cameras), before);
            compare(Number(slices.get(1).startTime), 5000);
        }

        function test_speedRetimesTheZoomTrack() {
            const harness = openHarness(8000, [{ startTime: 0, endTime: 4000 }, { startTime: 4000, endTime: 8000 }]);
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            const before = [["in", 1000, 2000], ["after", 5000, 6000]];
            fill(zooms, before);
            const count = UndoManager.count;
            harness.timelinePanel.setVideoTrackItemSpeed(harness.timelinePanel.videoTrack.getItemViewAt(0).model, 2.0);
            compare(spans(zooms), [["in", 500, 1000], ["after", 3000, 4000]]);
            compare(UndoManager.count, count + 1);
            UndoManager.undo();
            compare(spans(zooms), before);
            compare(harness.globalEditMetadata.videoClipListModel.get(0).speed, 1.0);
        }

        function test_hiddenZoomTrackIsLeftAlone() {
            const harness = openHarness(10000, [{ startTime: 0, endTime: 5000 }, { startTime: 5000, endTime: 10000 }]);
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            const cameras = harness.globalEditMetadata.cameraClipListModel;
            fill(zooms, [["z", 6000, 7000]]);
            fill(cameras, [["c", 6000, 7000]]);
            harness.editCenterToolBar.autoZoomChecked = false;
            harness.timelinePanel.videoTrack.getItemViewAt(0).resizedRight(1000);
            compare(spans(zooms), [["z", 6000, 7000]]);
            compare(spans(cameras), [["c", 5000, 6000]]);
        }

        function test_overlapCheckIsSilentWithoutDebug() {
            const harness = openHarness(10000, []);
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            fill(zooms, [["a", 1000, 3000], ["b", 2000, 4000]]);
            compare(harness.timelinePanel.zoomTrack.checkAllOverlaps(), "");
            verify(!harness.timelinePanel.overlapWarning.opened);
        }

        // A speed change recorded by element id is undone also after the slice was removed
        // and restored.
        function test_speedUndoAfterRemoveAndRestore() {
            const harness = openHarness(6000, [{ startTime: 0, endTime: 2000 }, { startTime: 2000, endTime: 4000 },
                                               { startTime: 4000, endTime: 6000 }]);
            const panel = harness.timelinePanel;
            const slices = harness.globalEditMetadata.videoClipListModel;
            panel.setVideoTrackItemSpeed(panel.videoTrack.getItemViewAt(1).model, 2.0);
            compare(slices.get(1).speed, 2.0);
            panel.removeTrackItem("video", panel.videoTrack.getItemViewAt(1).model);
            compare(slices.count, 2);
            UndoManager.undo();
            compare(slices.count, 3);
            compare(slices.get(1).speed, 2.0);
            UndoManager.undo();
            compare(slices.get(1).speed, 1.0);
            tryCompare(panel, "previewTotalDuration", 6000);
            UndoManager.redo();
            compare(slices.get(1).speed, 2.0);
        }

        function test_speedOnEverySliceRetimesLikeOneByOne() {
            const sliceList = [{ startTime: 0, endTime: 3000 }, { startTime: 3000, endTime: 6000, speed: 2.0 },
                               { startTime: 6000, endTime: 9000 }];
            const elements = [["a", 500, 1500], ["b", 2500, 3200], ["c", 4000, 4400], ["d", 5000, 7000]];
            const all = openHarness(9000, sliceList);
            fill(all.globalEditMetadata.zoomEventListModel, elements);
            fill(all.globalEditMetadata.cameraClipListModel, elements);
            const count = UndoManager.count;
            all.timelinePanel.setTrackAllItemProperty("video", "speed", 1.5);
            compare(UndoManager.count, count + 1);
            const zoomAll = spans(all.globalEditMetadata.zoomEventListModel);
            const cameraAll = spans(all.globalEditMetadata.cameraClipListModel);

            const single = openHarness(9000, sliceList);
            fill(single.globalEditMetadata.zoomEventListModel, elements);
            fill(single.globalEditMetadata.cameraClipListModel, elements);
            for (let i = 0; i < 3; ++i)
                single.timelinePanel.setVideoTrackItemSpeed(single.timelinePanel.videoTrack.getItemViewAt(i).model, 1.5);
            compare(zoomAll, spans(single.globalEditMetadata.zoomEventListModel));
            compare(cameraAll, spans(single.globalEditMetadata.cameraClipListModel));
            verify(JSON.stringify(zoomAll) !== JSON.stringify(elements), "moved");
            compare(zoomAll[zoomAll.length - 1][2] <= 6000, true);
        }

        function test_setAllRecordsByIdAndIsOneStep() {
            const harness = openHarness(9000, []);
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            zooms.insert(0, { elementId: "a", startTime: 0, endTime: 1000, zooms: 2.0 });
            zooms.insert(1, { elementId: "b", startTime: 2000, endTime: 3000, zooms: 3.0 });
            const count = UndoManager.count;
            harness.timelinePanel.setTrackAllItemProperty("zoom", "zooms", 3.0);
            compare(UndoManager.count, count + 1);
            compare(zooms.get(0).zooms, 3.0);
            // Removed and restored: the undo still finds it by id.
            harness.timelinePanel.removeTrackItem("zoom", zooms.get(0));
            UndoManager.undo();
            UndoManager.undo();
            compare(zooms.get(0).zooms, 2.0);
            compare(zooms.get(1).zooms, 3.0);
        }

        function test_elementsFollowTheEditedLength() {
            const harness = openHarness(6000, [{ startTime: 0, endTime: 3000 }, { startTime: 3000, endTime: 6000 }]);
            const panel = harness.timelinePanel;
            const zoom = panel.zoomTrack;
            // After a cut the end of the video is at 3 s: the add button stays before it.
            panel.removeTrackItem("video", harness.globalEditMetadata.videoClipListModel.get(1));
            tryCompare(panel, "previewTotalDuration", 3000);
            compare(zoom.logic.gapAt(2900).end, 3000);
            settle(harness);
            mouseMove(zoom, panel.timeToPixel(2900), zoom.height / 2);
            tryVerify(() => zoom.addButton.visible);
            mouseClick(zoom, panel.timeToPixel(2900), zoom.height / 2);
            const zooms = harness.globalEditMetadata.zoomEventListModel;
            compare(zooms.count, 1);
            compare([Number(zooms.get(0).startTime), Number(zooms.get(0).endTime)], [1000, 3000]);
            verify(!zoom.addItem(3000, 2000), "nothing past the end");
            // Slowing the last slice lengthens the video: elements can be added up to its end.
            panel.setVideoTrackItemSpeed(panel.videoTrack.getItemViewAt(0).model, 0.5);
            tryCompare(panel, "previewTotalDuration", 6000);
            compare(zooms.get(0).endTime, 6000);
            UndoManager.undo();
            compare(zooms.get(0).endTime, 3000);
            UndoManager.redo();
            compare(Number(zooms.get(0).startTime), 2000);
            // The step was stretched with the slice; the gap at the end reaches 6 s.
            zoom.removeItem(0);
            verify(zoom.logic.canAddAt(5000, 2000));
            verify(zoom.addItem(4000, 2000));
            compare([Number(zooms.get(0).startTime), Number(zooms.get(0).endTime)], [4000, 6000]);
        }
    }
}
