import QtQuick
import QtTest
import KorvantaEditor 1.0

// The centre tool bar over the timeline of an opened project.
Item {
    id: root
    width: 1220
    height: 350

    Component {
        id: harnessComponent
        TimelineHarness {}
    }

    TestCase {
        name: "CenterToolBar"
        when: windowShown

        // Lets the layout and the 200 ms animations of the element views finish.
        function settle(item) {
            waitForRendering(item);
            wait(250);
        }

        function openHarness(durationMs, withCamera) {
            const path = fixture.makeProject(durationMs, [], withCamera);
            verify(path.length > 0, "project made");
            const harness = createTemporaryObject(harnessComponent, root);
            verify(harness.open(path), "project opened");
            settle(harness);
            return harness;
        }

        function clickCentre(item) {
            mouseClick(item, item.width / 2, item.height / 2);
        }

        function test_trackMenu() {
            const harness = openHarness(20000, true);
            const bar = harness.editCenterToolBar;
            const panel = harness.timelinePanel;
            compare(bar.trackButton.text, "3 visible timelines");
            harness.globalEditMetadata.zoomEventListModel.insert(0, { elementId: "z", startTime: 0, endTime: 1000 });
            clickCentre(bar.trackButton);
            tryVerify(() => bar.trackMenu.opened);
            const autoZoom = bar.trackMenu.itemAt(0);
            const cameraLayout = bar.trackMenu.itemAt(1);
            verify(!autoZoom.enabled);
            verify(cameraLayout.enabled);
            clickCentre(autoZoom);
            verify(bar.autoZoomChecked);
            clickCentre(cameraLayout);
            verify(!bar.cameraLayoutChecked);
            verify(!panel.showCameraTrack);
            tryVerify(() => !bar.trackMenu.opened);
            compare(bar.trackButton.text, "2 visible timelines");
            tryCompare(panel, "height", 117 + 56);
            // With a camera layout on the track, the camera track stays as it is.
            bar.cameraLayoutChecked = true;
            harness.globalEditMetadata.cameraClipListModel.insert(0, { elementId: "c", startTime: 0, endTime: 1000 });
            verify(!cameraLayout.enabled);
        }

        function test_noCameraStartsHidden() {
            const harness = openHarness(6000, false);
            const bar = harness.editCenterToolBar;
            verify(!bar.cameraLayoutChecked);
            verify(!harness.timelinePanel.showCameraTrack);
            compare(bar.trackButton.text, "2 visible timelines");
            clickCentre(bar.trackButton);
            tryVerify(() => bar.trackMenu.opened);
            verify(!bar.trackMenu.itemAt(1).enabled);
            bar.trackMenu.close();
        }

        function test_ratioMenu() {
            const harness = openHarness(6000, false);
            const bar = harness.editCenterToolBar;
            const meta = harness.globalEditMetadata;
            const start = meta.canvasRatioType;
            clickCentre(bar.ratioButton);
            tryVerify(() => bar.ratioMenu.opened);
            const count = UndoManager.count;
            // Entry i holds ratio i + 1.
            const checkedEntry = bar.ratioMenu.itemAt(start - 1);
            verify(checkedEntry.customChecked);
            clickCentre(checkedEntry);
            compare(UndoManager.count, count);
            verify(bar.ratioMenu.opened);
            const other = start === 2 ? 6 : 2;
            clickCentre(bar.ratioMenu.itemAt(other - 1));
            compare(meta.canvasRatioType, other);
            compare(UndoManager.count, count + 1);
            tryVerify(() => !bar.ratioMenu.opened);
            clickCentre(bar.undoButton);
            compare(meta.canvasRatioType, start);
            verify(bar.ratioMenu.itemAt(start - 1).customChecked);
            verify(!bar.ratioMenu.itemAt(other - 1).customChecked);
        }

        function test_zoomButtons() {
            const harness = openHarness(20000, false);
            const bar = harness.editCenterToolBar;
            const panel = harness.timelinePanel;
            compare(panel.zoomLevel, 0);
            verify(!bar.zoomOutButton.enabled);
            verify(bar.zoomInButton.enabled);
            panel.zoomLevel = 98;
            clickCentre(bar.zoomInButton);
            compare(panel.zoomLevel, 100);
            verify(!bar.zoomInButton.enabled);
            compare(bar.zoomSlider.value, 100);
            panel.zoomLevel = 3;
            clickCentre(bar.zoomOutButton);
            compare(panel.zoomLevel, 0);
            verify(!bar.zoomOutButton.enabled);
            // The slider drives the level; none of it is recorded.
            const count = UndoManager.count;
            bar.zoomSlider.value = 40;
            compare(panel.zoomLevel, 40);
            compare(UndoManager.count, count);
        }

        function test_playButtonFollowsThePreview() {
            const harness = openHarness(8000, false);
            const bar = harness.editCenterToolBar;
            const glyph = () => bar.playButton.fontText;
            verify(KorvantaEditor.pause);
            compare(glyph(), "\ue621");
            compare(bar.playButton.toolTipText, "Play");
            clickCentre(bar.playButton.button);
            verify(!KorvantaEditor.pause);
            compare(glyph(), "\ue622");
            compare(bar.playButton.toolTipText, "Pause");
            // Near the end the preview soon pauses by itself.
            KorvantaEditor.seekToFrameByMs(7600);
            tryVerify(() => KorvantaEditor.pause, 10000);
            // The pause is told from the playing thread: the button follows its signal.
            tryVerify(() => glyph() === "\ue621", 2000);
            tryCompare(bar.playButton, "toolTipText", "Play");
        }

        function test_splitButtonToggles() {
            const harness = openHarness(6000, false);
            const bar = harness.editCenterToolBar;
            compare(harness.timelinePanel.editMode, "select");
            clickCentre(bar.splitButton.button);
            compare(harness.timelinePanel.editMode, "cut");
            verify(bar.splitButton.checked);
            clickCentre(bar.splitButton.button);
            compare(harness.timelinePanel.editMode, "select");
            verify(!bar.splitButton.checked);
        }

        function test_cropOpensItsDialog() {
            const harness = openHarness(6000, false);
            clickCentre(harness.editCenterToolBar.cropButton.button);
            const dialog = harness.editCenterToolBar.cropDialog;
            verify(dialog !== null);
            tryCompare(dialog.panel, "opened", true, 3000);
            dialog.finish();
            tryCompare(dialog, "visible", false, 3000);
        }

        function test_times() {
            const harness = openHarness(65000, false);
            const bar = harness.editCenterToolBar;
            compare(bar.totalTimeText.text, "01:05");
            compare(bar.currentTimeText.text, "00:00");
            harness.timelinePanel.currentPosition = 9999;
            compare(bar.currentTimeText.text, "00:09");
        }
    }
}
