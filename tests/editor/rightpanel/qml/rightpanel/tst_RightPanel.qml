import QtQuick
import QtTest
import KorvantaEditor 1.0

// The panel's tabs, page changes and the setting actions' undo records.
Item {
    id: root
    width: 1192
    height: 718

    EditorHarness {
        id: harness
    }

    TestCase {
        id: testCase
        name: "RightPanel"
        when: windowShown

        function find(name) {
            return findChild(harness.panel, name)
        }

        function addElements() {
            const zooms = harness.metadata.zoomEventListModel
            zooms.insert(0, { elementId: "zoomA", startTime: 200, endTime: 1200, zooms: 3.5, isActive: true })
            zooms.insert(1, { elementId: "zoomB", startTime: 1500, endTime: 2500, zooms: 2.0, isActive: true })
            const clips = harness.metadata.cameraClipListModel
            clips.insert(0, { elementId: "camA", startTime: 0, endTime: 1000, size: 30, roundCorner: 10,
                              posType: 8, position: Qt.point(0.7, 0.6), isActive: true })
        }

        function cleanup() {
            harness.close()
        }

        function dragSlider(slider, fromValue, toValue) {
            const handle = findChild(slider, "handle")
            const span = slider.width - handle.width
            const xOf = v => handle.width / 2 + span * (v - slider.from) / (slider.to - slider.from)
            const y = slider.height / 2
            mousePress(slider, xOf(fromValue), y)
            for (let i = 1; i <= 8; ++i)
                mouseMove(slider, xOf(fromValue + (toValue - fromValue) * i / 8), y, -1, Qt.LeftButton)
            mouseRelease(slider, xOf(toValue), y)
        }

        function test_tabsFollowTheProject_data() {
            return [
                { tag: "everything", options: {}, camera: true, audio: true, captions: true },
                { tag: "no camera", options: { camera: false }, camera: false, audio: true, captions: true },
                { tag: "no sound", options: { system: false, micro: false, cues: false }, camera: true,
                  audio: false, captions: false },
                { tag: "system sound only, no cues", options: { micro: false, cues: false }, camera: true,
                  audio: true, captions: false },
                { tag: "microphone, no cues", options: { cues: false }, camera: true, audio: true, captions: true }
            ]
        }

        function test_tabsFollowTheProject(data) {
            verify(harness.open(data.options))
            compare(harness.panel.typeTabSelIndex, 0)
            const expected = [true, true, data.camera, data.captions, data.audio, true]
            for (let type = 0; type < 6; ++type) {
                const tab = find("tab" + type)
                compare(tab.enabled, expected[type], "tab " + type)
                if (!expected[type]) {
                    harness.clickTab(testCase, type)
                    verify(harness.panel.typeTabSelIndex !== type, "a greyed tab takes no click")
                }
            }
            harness.clickTab(testCase, 1)
            compare(harness.panel.typeTabSelIndex, 1)
        }

        function test_elementPagesReturnToTheSettingsPage() {
            verify(harness.open({}))
            addElements()
            const panel = harness.panel
            harness.clickTab(testCase, 1)
            panel.setTrackSettingPage("zoom", harness.elementItem("zoom", 0), true)
            compare(panel.typeTabSelIndex, 7)
            verify(find("zoomPage"))
            panel.setTrackSettingPage("video", harness.elementItem("video", 0), true)
            compare(panel.typeTabSelIndex, 6)
            compare(panel.typeTabSelIndexOld, 1)
            verify(!find("zoomPage"), "the zoom page is gone")
            mouseClick(findChild(find("slicePage"), "backArea"))
            compare(panel.typeTabSelIndex, 1)
            // Unknown tracks change nothing.
            panel.setTrackSettingPage("captions", null, true)
            compare(panel.typeTabSelIndex, 1)
        }

        function test_removalReturnsOnlyForTheShownElement_data() {
            return [
                { tag: "timeline stand-in", realTimeline: false },
                { tag: "timeline panel", realTimeline: true }
            ]
        }
        function test_removalReturnsOnlyForTheShownElement(data) {
            harness.realTimeline = data.realTimeline
            verify(harness.open({}))
            addElements()
            const panel = harness.panel
            const zooms = harness.metadata.zoomEventListModel
            harness.clickTab(testCase, 5)
            panel.setTrackSettingPage("zoom", harness.elementItem("zoom", 1), true)
            // The element before the shown one goes: the shown one takes its row.
            harness.timeline.removeTrackItem("zoom", zooms.get(0))
            compare(zooms.count, 1)
            compare(zooms.get(0).elementId, "zoomB")
            compare(panel.typeTabSelIndex, 7, "another element of the track")
            compare(panel.trackModelItem.elementId, "zoomB")
            harness.timeline.removeTrackItem("camera", harness.metadata.cameraClipListModel.get(0))
            compare(harness.metadata.cameraClipListModel.count, 0)
            compare(panel.typeTabSelIndex, 7, "an element of another track")
            harness.timeline.removeTrackItem("zoom", zooms.get(0))
            compare(zooms.count, 0)
            compare(panel.typeTabSelIndex, 5)
            compare(panel.trackId, "")
            compare(panel.trackModelItem, null)
            harness.realTimeline = false
        }

        function test_paddingDragIsOneStep() {
            verify(harness.open({}))
            harness.metadata.padding = 10
            const slider = findChild(find("paddingRow"), "slider")
            compare(slider.value, 10)
            const before = UndoManager.count
            dragSlider(slider, 10, 20)
            compare(harness.metadata.padding, 20)
            compare(UndoManager.count, before + 1)
            UndoManager.undo()
            compare(harness.metadata.padding, 10)
            compare(slider.value, 10)
            // A press and a release where it stands record nothing.
            dragSlider(slider, 10, 10)
            compare(UndoManager.count, before + 1)
            compare(UndoManager.canRedo, true, "nothing pushed over the redo step")
        }

        function test_freeCameraPositionIsOneStep() {
            verify(harness.open({}))
            const meta = harness.metadata
            meta.cameraPosType = 2
            const before = UndoManager.count
            const pos = meta.cameraPos
            harness.clickTab(testCase, 2)
            // The dialog's callback: the camera page's free position.
            find("customButton").clicked()
            const dialog = find("customCameraDialog")
            tryCompare(dialog, "opened", true)
            dialog.apply()
            compare(meta.cameraPosType, 9)
            compare(UndoManager.count, before + 1)
            // Again, unchanged: still one step.
            find("customButton").clicked()
            tryCompare(dialog, "opened", true)
            dialog.apply()
            compare(UndoManager.count, before + 2)
            UndoManager.undo()
            UndoManager.undo()
            compare(meta.cameraPosType, 2)
            fuzzyCompare(meta.cameraPos.x, pos.x, 1e-6)
            fuzzyCompare(meta.cameraPos.y, pos.y, 1e-6)
            verify(harness.dialogPauses >= 2, "the preview is paused for the dialog")
        }

        function test_sliceSpeedRecordsOnlyAtRelease() {
            verify(harness.open({}))
            harness.panel.setTrackSettingPage("video", harness.elementItem("video", 0), true)
            const page = find("slicePage")
            const slider = findChild(page, "speedSlider")
            const before = UndoManager.count
            const handle = findChild(slider, "handle")
            const xOf = v => handle.width / 2 + (slider.width - handle.width) * (v - slider.from) / (slider.to - slider.from)
            mousePress(slider, xOf(1.0), slider.height / 2)
            for (let i = 1; i <= 6; ++i)
                mouseMove(slider, xOf(1.0 + 1.5 * i / 6), slider.height / 2, -1, Qt.LeftButton)
            compare(UndoManager.count, before, "nothing while the slider moves")
            compare(harness.metadata.videoClipListModel.get(0).speed, 1.0)
            compare(findChild(page, "speedReadout").text, "2.5")
            mouseRelease(slider, xOf(2.5), slider.height / 2)
            compare(harness.timeline.speedCalls.length, 1)
            fuzzyCompare(harness.metadata.videoClipListModel.get(0).speed, 2.5, 1e-9)
            compare(UndoManager.count, before + 1)
        }
    }
}
