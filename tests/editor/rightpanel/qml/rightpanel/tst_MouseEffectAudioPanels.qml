import QtQuick
import QtTest
import KorvantaEditor 1.0

// The cursor, animations and audio pages: what they show of the project and what they record.
Item {
    id: root
    width: 1192
    height: 718

    EditorHarness {
        id: harness
    }

    TestCase {
        id: testCase
        name: "MouseEffectAudioPanels"
        when: windowShown

        function find(name) { return findChild(harness.panel, name) }

        function cleanup() {
            harness.close()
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

        function framedTiles(grid) {
            const rows = []
            for (let i = 0; i < grid.count; ++i) {
                const frame = findChild(grid.itemAtIndex(i), "frame")
                if (Qt.colorEqual(frame.border.color, "#3B76FF"))
                    rows.push(i)
            }
            return rows
        }

        function test_cursorSetFramedAndUndone() {
            verify(harness.open({ cursor: "003" }))
            showTab(1)
            const grid = findChild(find("mousePage"), "gridViewCursor")
            compare(grid.selItemIndex, 3)
            compare(framedTiles(grid), [3])
            harness.metadata.padding = 0
            const before = KorvantaEditor.getCurrentPreviewFrameImageUrl(true)
            const count = UndoManager.count
            mouseClick(grid.itemAtIndex(6), 26, 26)
            compare(fixture.cursorSet(KorvantaEditor), "006")
            compare(UndoManager.count, count + 1)
            UndoManager.undo()
            compare(grid.selItemIndex, 3)
            compare(framedTiles(grid), [3])
            compare(fixture.cursorSet(KorvantaEditor), "003")
            const after = KorvantaEditor.getCurrentPreviewFrameImageUrl(true)
            compare(fixture.frameDifference(before, after), 0, "the preview draws the previous set again")
            // The framed tile again: one step that changes nothing, in place of the undone one.
            const index = UndoManager.index
            verify(UndoManager.canRedo)
            mouseClick(grid.itemAtIndex(3), 26, 26)
            compare(UndoManager.index, index + 1, "one step")
            verify(!UndoManager.canRedo, "the undone step is dropped")
            compare(fixture.cursorSet(KorvantaEditor), "003")
            compare(grid.selItemIndex, 3)
        }

        function test_cursorSizeDragAndDisplay() {
            verify(harness.open({}))
            showTab(1)
            harness.metadata.cursorSize = 3
            const slider = findChild(find("cursorSizeRow"), "slider")
            const count = UndoManager.count
            dragSlider(slider, 3, 6)
            compare(harness.metadata.cursorSize, 6)
            compare(UndoManager.count, count + 1)
            UndoManager.undo()
            compare(harness.metadata.cursorSize, 3)
            // Display off: only the switch row; on again: size and set as before.
            const details = find("cursorDetails")
            mouseClick(findChild(find("cursorSwitchRow"), "switch"))
            compare(harness.metadata.showCursor, false)
            compare(details.visible, false)
            mouseClick(findChild(find("cursorSwitchRow"), "switch"))
            compare(details.visible, true)
            compare(slider.value, 3)
        }

        // A recording whose picture shows the cursor: the page says why there is nothing to set.
        function test_cursorInThePicture() {
            verify(harness.open({ cursorInPicture: true }))
            showTab(1)
            const note = find("cursorInPictureNote")
            verify(note.visible)
            compare(note.text, "The desktop recorded the cursor into the picture, so no second cursor is drawn over it.")
            compare(find("cursorSwitchRow").visible, false)
            compare(find("cursorDetails").visible, false)
            wait(100)
            grabImage(root).save(fixture.screenshotPath("rightpanel-cursor-in-picture"))
            harness.close()
            verify(harness.open({}))
            showTab(1)
            compare(find("cursorInPictureNote").visible, false)
            verify(find("cursorSwitchRow").visible)
        }

        function test_animationOptions() {
            verify(harness.open({}))
            showTab(5)
            const screenRow = find("screenRow")
            const cursorRow = find("cursorRow")
            compare(screenRow.current, 0, "Focused")
            compare(cursorRow.current, 0, "Smooth")
            const count = UndoManager.count
            mouseClick(findChild(cursorRow, "option2"))
            compare(Number(harness.metadata.cursorAnimationStyle), 3)
            compare(cursorRow.current, 2)
            mouseClick(findChild(cursorRow, "option3"))
            compare(Number(harness.metadata.cursorAnimationStyle), 0)
            compare(UndoManager.count, count + 2)
            mouseClick(findChild(cursorRow, "option3"))
            mouseClick(findChild(screenRow, "option0"))
            compare(UndoManager.count, count + 2, "the highlighted options record nothing")
            UndoManager.undo()
            compare(Number(harness.metadata.cursorAnimationStyle), 3)
        }

        function test_animationHoverPreviews() {
            verify(harness.open({}))
            showTab(5)
            const page = find("effectPage")
            const description = findChild(page, "screenDescription")
            const focusedText = description.text
            mouseMove(findChild(find("cursorRow"), "option3"), 10, 10)
            wait(300)
            compare(findChild(find("cursorPreview"), "previewGif").visible, false, "no preview for Original")
            mouseMove(findChild(find("screenRow"), "option1"), 10, 10)
            verify(description.text !== focusedText)
            compare(find("screenRow").current, 0)
            const gif = findChild(find("screenPreview"), "previewGif")
            tryCompare(gif, "visible", true)
            tryCompare(gif, "status", Image.Ready)
            verify(gif.frameCount > 10, "an animation of " + gif.frameCount + " frames")
            wait(400)
            grabImage(root).save(fixture.screenshotPath("rightpanel-animations-screen-preview"))
            mouseMove(findChild(find("cursorRow"), "option1"), 10, 10)
            const cursorGif = findChild(find("cursorPreview"), "previewGif")
            tryCompare(cursorGif, "visible", true)
            tryCompare(cursorGif, "status", Image.Ready)
            wait(500)
            grabImage(root).save(fixture.screenshotPath("rightpanel-animations-cursor-preview"))
            mouseMove(harness.panel, 5, 5)
            tryCompare(description, "text", focusedText)

            // Each of the five previews while it plays, for a person to look at.
            const previews = [
                { row: "screenRow", option: 0, area: "screenPreview", name: "screen-focused" },
                { row: "screenRow", option: 1, area: "screenPreview", name: "screen-smooth" },
                { row: "cursorRow", option: 0, area: "cursorPreview", name: "cursor-smooth" },
                { row: "cursorRow", option: 1, area: "cursorPreview", name: "cursor-medium" },
                { row: "cursorRow", option: 2, area: "cursorPreview", name: "cursor-fast" }
            ]
            for (let i = 0; i < previews.length; ++i) {
                const preview = previews[i]
                // From outside, once both previews have closed: an open one moves the rows below it.
                mouseMove(harness.panel, 5, 5)
                tryVerify(() => !gif.visible && !cursorGif.visible)
                wait(300)
                mouseMove(findChild(find(preview.row), "option" + preview.option), 10, 10)
                const shown = findChild(find(preview.area), "previewGif")
                tryCompare(shown, "visible", true)
                tryCompare(shown, "status", Image.Ready)
                verify(String(shown.source).endsWith(preview.name + ".gif"), String(shown.source))
                const first = shown.currentFrame
                tryVerify(() => shown.currentFrame !== first, 3000, preview.name + " plays")
                wait(700)
                verify(shown.visible, preview.name + " still shown")
                grabImage(root).save(fixture.screenshotPath("rightpanel-animation-" + preview.name))
            }
        }

        function test_audioRows_data() {
            return [
                { tag: "both", options: {}, micro: true, gap: true, system: true },
                { tag: "microphone only", options: { system: false }, micro: true, gap: false, system: false },
                { tag: "system only", options: { micro: false }, micro: false, gap: false, system: true }
            ]
        }

        function test_audioRows(data) {
            verify(harness.open(data.options))
            showTab(4)
            compare(find("microRow").visible, data.micro)
            compare(find("audioGap").visible, data.gap)
            compare(find("systemRow").visible, data.system)
            const row = data.micro ? find("microRow") : find("systemRow")
            const key = data.micro ? "muteMicro" : "muteSystem"
            compare(harness.metadata[key], false)
            mouseClick(findChild(row, "switch"))
            compare(harness.metadata[key], true)
            compare(row.checked, true)
            UndoManager.undo()
            compare(harness.metadata[key], false)
            compare(findChild(row, "switch").isChecked, false)
        }
    }
}
