import QtQuick
import QtTest
import KorvantaEditor 1.0

// The camera page, the custom camera dialog and the element editors of the three tracks.
Item {
    id: root
    width: 1192
    height: 718

    EditorHarness {
        id: harness
    }

    TestCase {
        id: testCase
        name: "CameraPanels"
        when: windowShown

        function find(name) { return findChild(harness.panel, name) }

        function cleanup() {
            harness.close()
            harness.realTimeline = false
        }

        function showTab(type) {
            harness.clickTab(testCase, type)
            compare(harness.panel.typeTabSelIndex, type)
            waitForRendering(harness.panel)
        }

        function dragSlider(slider, fromValue, toValue) {
            const handle = findChild(slider, "handle")
            const xOf = v => handle.width / 2 + (slider.width - handle.width) * (v - slider.from) / (slider.to - slider.from)
            mousePress(slider, xOf(fromValue), slider.height / 2)
            for (let i = 1; i <= 8; ++i)
                mouseMove(slider, xOf(fromValue + (toValue - fromValue) * i / 8), slider.height / 2, -1, Qt.LeftButton)
            mouseRelease(slider, xOf(toValue), slider.height / 2)
        }

        function litTiles(grid) {
            const rows = []
            for (let i = 0; i < 9; ++i) {
                if (grid.itemAtIndex(i).lit)
                    rows.push(i)
            }
            return rows
        }

        function addElements() {
            const zooms = harness.metadata.zoomEventListModel
            zooms.insert(0, { elementId: "zoomA", startTime: 200, endTime: 1200, zooms: 3.5, isActive: true })
            zooms.insert(1, { elementId: "zoomB", startTime: 1500, endTime: 2500, zooms: 2.0, isActive: true })
            const clips = harness.metadata.cameraClipListModel
            clips.insert(0, { elementId: "camA", startTime: 0, endTime: 1000, size: 30, roundCorner: 10,
                              position: Qt.point(0.7, 0.6), isActive: true })
            clips.setProperty(0, "posType", 8) // a free position makes the type custom
        }

        function test_cameraPage() {
            verify(harness.open({}))
            showTab(2)
            const meta = harness.metadata
            const grid = find("cameraPositionGrid")
            meta.cameraPosType = 6
            compare(litTiles(grid), [6])
            const count = UndoManager.count
            mouseClick(grid.itemAtIndex(6), 40, 24)
            compare(UndoManager.count, count, "the highlighted tile records nothing")
            mouseClick(grid.itemAtIndex(0), 40, 24)
            compare(meta.cameraPosType, 0)
            compare(UndoManager.count, count + 1)
            // A free position: no tile lit; one undo brings the tile and the position back.
            const pos = meta.cameraPos
            mouseMove(find("customButton"))
            mouseClick(find("customButton"))
            const dialog = find("customCameraDialog")
            tryCompare(dialog, "opened", true)
            wait(300)
            grabImage(root).save(fixture.screenshotPath("rightpanel-custom-camera-dialog"))
            const area = findChild(dialog.contentItem, "layoutArea")
            const block = findChild(dialog.contentItem, "headRect")
            mouseDrag(block, block.width / 2, block.height / 2, 40, 30)
            dialog.apply()
            tryCompare(dialog, "visible", false)
            compare(meta.cameraPosType, 9)
            compare(litTiles(grid), [])
            UndoManager.undo()
            compare(meta.cameraPosType, 0)
            compare(litTiles(grid), [0])
            fuzzyCompare(meta.cameraPos.x, pos.x, 1e-6)
            // Size 20 to 45: one step.
            meta.cameraSize = 20
            const slider = findChild(find("cameraSizeRow"), "slider")
            const steps = UndoManager.index
            dragSlider(slider, 20, 45)
            compare(meta.cameraSize, 45)
            compare(UndoManager.index, steps + 1)
            UndoManager.undo()
            compare(meta.cameraSize, 20)
        }

        function test_dialogGeometry_data() {
            return [
                { tag: "drawn square", canvas: Qt.size(1920, 1080), r: Qt.rect(0.8, 0.7, 0.15, 0.2667), size: 20,
                  pos: Qt.point(0, 0), area: [768, 432], block: [615, 303, 116, 116] },
                { tag: "no square, 30 %", canvas: Qt.size(1920, 1080), r: Qt.rect(0, 0, 0, 0), size: 30,
                  pos: Qt.point(0.9, 0.9), area: [768, 432], block: [638, 302, 130, 130] },
                { tag: "no square, 10 %", canvas: Qt.size(1920, 1080), r: Qt.rect(0, 0, 0, 0), size: 10,
                  pos: Qt.point(0.9, 0.9), area: [768, 432], block: [681, 345, 87, 87] },
                { tag: "tall canvas", canvas: Qt.size(1080, 1920), r: Qt.rect(0, 0, 0, 0), size: 50,
                  pos: Qt.point(0, 0), area: [243, 432], block: [0, 0, 122, 122] }
            ]
        }

        function test_dialogGeometry(data) {
            verify(harness.open({}))
            const layout = find("customCameraDialog").layoutFor(data.canvas, data.r, data.size, data.pos)
            fuzzyCompare(layout.area.width, data.area[0], 0.5)
            fuzzyCompare(layout.area.height, data.area[1], 0.5)
            compare([layout.block.x, layout.block.y, layout.block.width, layout.block.height], data.block)
        }

        function test_dialogApplyAndClose() {
            verify(harness.open({}))
            const dialog = find("customCameraDialog")
            const applied = []
            dialog.customCallback = function(pos) { applied.push(pos) }
            dialog.openDialog(30, Qt.point(0.5, 0.5))
            tryCompare(dialog, "opened", true)
            const area = findChild(dialog.contentItem, "layoutArea")
            const block = findChild(dialog.contentItem, "headRect")
            verify(block.width > 0 && area.width > 0)
            mouseClick(findChild(dialog.contentItem, "applyButton"))
            compare(applied.length, 1)
            fuzzyCompare(applied[0].x, block.x / area.width, 1e-9)
            fuzzyCompare(applied[0].y, block.y / area.height, 1e-9)
            tryCompare(dialog, "opened", false)
            dialog.openDialog(30, Qt.point(0.5, 0.5))
            tryCompare(dialog, "opened", true)
            const close = findChild(dialog.contentItem, "windowButtons")
            mouseClick(close, 8, 8)
            tryCompare(dialog, "opened", false)
            compare(applied.length, 1, "the close button emits nothing")
        }

        function test_zoomEditor() {
            verify(harness.open({}))
            addElements()
            const panel = harness.panel
            panel.setTrackSettingPage("zoom", harness.elementItem("zoom", 0), true)
            const page = find("zoomPage")
            const zooms = harness.metadata.zoomEventListModel
            compare(findChild(page, "levelReadout").text, "3.5X")
            let count = UndoManager.count
            mouseClick(findChild(page, "resetButton"))
            fuzzyCompare(zooms.get(0).zooms, 2.0, 1e-9)
            compare(UndoManager.count, count + 1)
            UndoManager.undo()
            fuzzyCompare(zooms.get(0).zooms, 3.5, 1e-9)
            compare(findChild(page, "levelReadout").text, "3.5X")
            UndoManager.redo()
            count = UndoManager.count
            mouseClick(findChild(page, "resetButton"))
            compare(UndoManager.count, count, "reset at 2.0 records nothing")
            const slider = findChild(page, "levelSlider")
            dragSlider(slider, 2.0, 4.5)
            fuzzyCompare(zooms.get(0).zooms, 4.5, 1e-6)
            compare(findChild(page, "levelReadout").text, "4.5X")
            compare(UndoManager.count, count + 1)
            // Recorded by the step's id: removing and restoring it leaves the step undoable.
            const data = zooms.get(0)
            zooms.remove(0)
            zooms.insert(0, data)
            panel.setTrackSettingPage("zoom", harness.elementItem("zoom", 0), true)
            UndoManager.undo()
            fuzzyCompare(zooms.get(0).zooms, 2.0, 1e-6)
            // Off hides the level; apply-to-all with nothing to change gives two empty steps.
            const levels = findChild(find("zoomPage"), "levelControls")
            mouseClick(findChild(findChild(find("zoomPage"), "zoomSwitchRow"), "switch"))
            compare(zooms.get(0).isActive, false)
            compare(levels.visible, false)
            mouseClick(findChild(findChild(find("zoomPage"), "zoomSwitchRow"), "switch"))
            zooms.setProperty(1, "zooms", zooms.get(0).zooms)
            count = UndoManager.count
            mouseClick(findChild(find("zoomPage"), "applyAllButton"))
            compare(UndoManager.count, count + 2)
        }

        function test_deleteFromEditors_data() {
            return [
                { tag: "zoom", track: "zoom", page: "zoomPage" },
                { tag: "camera", track: "camera", page: "cameraEditPage" },
                { tag: "slice", track: "video", page: "slicePage" }
            ]
        }

        function test_deleteFromEditors(data) {
            verify(harness.open({}))
            addElements()
            const panel = harness.panel
            const model = harness.timeline.modelOf(data.track)
            const rows = model.rowCount()
            const id = model.get(0).elementId
            harness.clickTab(testCase, 1)
            panel.setTrackSettingPage(data.track, harness.elementItem(data.track, 0), false)
            const dimmed = findChild(find(data.page), "deleteButton")
            compare(dimmed.enabled, false)
            mouseClick(dimmed)
            compare(model.rowCount(), rows, "a dimmed delete does nothing")
            panel.setTrackSettingPage(data.track, harness.elementItem(data.track, 0), true)
            mouseClick(findChild(find(data.page), "deleteButton"))
            compare(panel.typeTabSelIndex, 1, "the editor is closed")
            compare(model.rowCount(), rows - 1)
            UndoManager.undo()
            compare(model.rowCount(), rows)
            compare(model.get(0).elementId, id)
        }

        function test_cameraEditor() {
            verify(harness.open({}))
            addElements()
            harness.panel.setTrackSettingPage("camera", harness.elementItem("camera", 0), true)
            const page = find("cameraEditPage")
            const clips = harness.metadata.cameraClipListModel
            const grid = findChild(page, "cameraPositionGrid")
            compare(litTiles(grid), [8])
            const count = UndoManager.count
            const oldPos = clips.get(0).position
            findChild(page, "customButton").clicked()
            const dialog = find("customCameraDialog")
            tryCompare(dialog, "opened", true)
            dialog.apply()
            tryCompare(dialog, "visible", false)
            compare(clips.get(0).posType, 9)
            compare(litTiles(grid), [])
            compare(UndoManager.count, count + 1)
            UndoManager.undo()
            compare(clips.get(0).posType, 8)
            fuzzyCompare(clips.get(0).position.x, oldPos.x, 1e-6)
            fuzzyCompare(clips.get(0).position.y, oldPos.y, 1e-6)
            compare(litTiles(grid), [8])
            const slider = findChild(findChild(page, "cameraSizeRow"), "slider")
            dragSlider(slider, 30, 60)
            compare(clips.get(0).size, 60)
            compare(UndoManager.count, count + 1)
            UndoManager.undo()
            compare(clips.get(0).size, 30)
        }

        // Each element editor's step is recorded by the element's id: after the element is
        // removed through the timeline and brought back by undo, the step still undoes.
        function test_editorStepsOutliveRemoval_data() {
            return [
                { tag: "zoom level", track: "zoom", page: "zoomPage", act: "levelDrag", property: "zooms",
                  before: 3.5, after: 4.5 },
                { tag: "zoom on/off", track: "zoom", page: "zoomPage", act: "zoomSwitch", property: "isActive",
                  before: true, after: false },
                { tag: "camera position type", track: "camera", page: "cameraEditPage", act: "tile",
                  property: "posType", before: 8, after: 2 },
                { tag: "free camera position", track: "camera", page: "cameraEditPage", act: "free",
                  property: "posType", before: 8, after: 9 },
                { tag: "camera size", track: "camera", page: "cameraEditPage", act: "sizeDrag", property: "size",
                  before: 30, after: 60 },
                { tag: "camera corners", track: "camera", page: "cameraEditPage", act: "cornerDrag",
                  property: "roundCorner", before: 10, after: 40 }
            ]
        }

        function test_editorStepsOutliveRemoval(data) {
            verify(harness.open({}))
            addElements()
            const model = harness.timeline.modelOf(data.track)
            const id = model.get(0).elementId
            const oldPosition = model.get(0).position
            const same = (actual, expected, what) => typeof expected === "number"
                ? fuzzyCompare(actual, expected, 1e-6, what) : compare(actual, expected, what)
            harness.panel.setTrackSettingPage(data.track, harness.elementItem(data.track, 0), true)
            const page = find(data.page)
            const steps = UndoManager.index
            switch (data.act) {
            case "levelDrag": dragSlider(findChild(page, "levelSlider"), 3.5, 4.5); break
            case "zoomSwitch": mouseClick(findChild(findChild(page, "zoomSwitchRow"), "switch")); break
            case "tile": mouseClick(findChild(page, "cameraPositionGrid").itemAtIndex(2)); break
            case "sizeDrag": dragSlider(findChild(findChild(page, "cameraSizeRow"), "slider"), 30, 60); break
            case "cornerDrag": dragSlider(findChild(findChild(page, "cameraCornerRow"), "slider"), 10, 40); break
            case "free":
                findChild(page, "customButton").clicked()
                tryCompare(find("customCameraDialog"), "opened", true)
                find("customCameraDialog").apply()
                tryCompare(find("customCameraDialog"), "visible", false)
                break
            }
            compare(UndoManager.index, steps + 1, "one step")
            same(model.get(0)[data.property], data.after, "changed")

            harness.timeline.removeTrackItem(data.track, model.get(0))
            compare(harness.timeline.rowOf(data.track, id), -1, "removed")
            UndoManager.undo()
            compare(harness.timeline.rowOf(data.track, id), 0, "restored")
            same(model.get(0)[data.property], data.after, "restored as it was")
            UndoManager.undo()
            same(model.get(0)[data.property], data.before, "the step undone")
            if (data.act === "free") {
                fuzzyCompare(model.get(0).position.x, oldPosition.x, 1e-6)
                fuzzyCompare(model.get(0).position.y, oldPosition.y, 1e-6)
            }
            UndoManager.redo()
            same(model.get(0)[data.property], data.after, "and redone")
        }

        // Through the real timeline: one slice's speed re-times the zoom and camera tracks over
        // it, and so does the same speed given to every slice.
        function test_speedRetimesTheOtherTracks() {
            harness.realTimeline = true
            verify(harness.open({}))
            addElements()
            const slices = harness.metadata.videoClipListModel
            const zooms = harness.metadata.zoomEventListModel
            const clips = harness.metadata.cameraClipListModel
            const zoomBStart = zooms.get(1).startTime
            harness.panel.setTrackSettingPage("video", harness.elementItem("video", 0), true)
            const page = find("slicePage")
            const slider = findChild(page, "speedSlider")
            const handle = findChild(slider, "handle")
            const xOf = v => handle.width / 2 + (slider.width - handle.width) * (v - slider.from) / (slider.to - slider.from)
            const before = UndoManager.index
            mousePress(slider, xOf(1.0), slider.height / 2)
            for (let i = 1; i <= 6; ++i)
                mouseMove(slider, xOf(1.0 + 1.0 * i / 6), slider.height / 2, -1, Qt.LeftButton)
            compare(zooms.get(1).startTime, zoomBStart, "nothing moves during the drag")
            mouseRelease(slider, xOf(2.0), slider.height / 2)
            fuzzyCompare(slices.get(0).speed, 2.0, 1e-6)
            compare(UndoManager.index, before + 1)
            // The first slice (1500 ms) now lasts 750 ms: later steps move 750 ms left.
            compare(zooms.get(1).startTime, zoomBStart - 750)
            UndoManager.undo()
            compare(zooms.get(1).startTime, zoomBStart)
            fuzzyCompare(slices.get(0).speed, 1.0, 1e-6)
            // The same speed on every slice: the second slice follows the first, re-timing
            // what lies over it on both tracks.
            UndoManager.redo()
            fuzzyCompare(slices.get(0).speed, 2.0, 1e-6)
            clips.insert(1, { elementId: "camB", startTime: 1500, endTime: 2500, size: 30, roundCorner: 10,
                              isActive: true })
            const zoomBEnd = zooms.get(1).endTime
            const camBEnd = clips.get(1).endTime
            mouseClick(findChild(find("slicePage"), "applyAllButton"))
            fuzzyCompare(slices.get(1).speed, 2.0, 1e-6)
            verify(zooms.get(1).endTime < zoomBEnd, "the zoom track follows: " + zooms.get(1).endTime)
            verify(clips.get(1).endTime < camBEnd, "the camera track follows: " + clips.get(1).endTime)
        }

        function test_sliceEditor() {
            verify(harness.open({}))
            const slices = harness.metadata.videoClipListModel
            slices.setProperty(0, "speed", 3.0)
            harness.panel.setTrackSettingPage("video", harness.elementItem("video", 0), true)
            const page = find("slicePage")
            compare(findChild(page, "speedReadout").text, "3.0")
            let count = UndoManager.count
            mouseClick(findChild(page, "resetButton"))
            compare(slices.get(0).speed, 1.0)
            compare(UndoManager.count, count + 1)
            UndoManager.undo()
            compare(slices.get(0).speed, 3.0)
            UndoManager.redo()
            count = UndoManager.count
            mouseClick(findChild(page, "resetButton"))
            compare(UndoManager.count, count, "reset at 1.0 records nothing")
            // Every slice at the edited speed already: one empty step.
            mouseClick(findChild(page, "applyAllButton"))
            compare(UndoManager.count, count + 1)
        }
    }
}
