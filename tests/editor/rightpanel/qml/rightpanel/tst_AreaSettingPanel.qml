import QtQuick
import QtTest
import KorvantaEditor 1.0

// The background page: wallpaper, colour and own image kept equal to the highlighted choice
// through clicks, undo and redo; the own image's checks.
Item {
    id: root
    width: 1192
    height: 718

    EditorHarness {
        id: harness
    }

    TestCase {
        id: testCase
        name: "AreaSettingPanel"
        when: windowShown

        readonly property string presetX: "#0655D6"
        readonly property string presetY: "#FF6B52"

        function page() { return findChild(harness.panel, "areaPage") }
        function grid(name) { return findChild(page(), name) }

        function cleanup() {
            harness.close()
        }

        function colourProject(colour) {
            const opened = harness.open({ background: { type: 2, color: colour, colorType: 2 } })
            if (opened)
                harness.waitForBackgroundSubPage(testCase)
            return opened
        }

        function rowOfColour(colour) {
            const model = harness.metadata.backgroundColorListModel
            for (let i = 1; i < model.rowCount(); ++i) {
                if (String(model.data(model.index(i, 0), 258)).toUpperCase() === colour)
                    return i
            }
            return -1
        }

        function clickCell(gridName, row) {
            const g = grid(gridName)
            const cell = g.itemAtIndex(row)
            verify(cell, gridName + " row " + row)
            mouseClick(cell, 16, 16)
        }

        function highlighted(gridName) {
            const g = grid(gridName)
            const rows = []
            for (let i = 0; i < g.count; ++i) {
                if (g.itemAtIndex(i) && g.itemAtIndex(i).highlighted)
                    rows.push(i)
            }
            return rows
        }

        function settle() {
            wait(60) // the colour choice is applied after 20 ms
        }

        function test_colourProjectOpensOnItsCell() {
            verify(colourProject(presetX))
            compare(page().bgTabSelIndex, 1)
            compare(highlighted("gridViewColor"), [rowOfColour(presetX)])
            compare(highlighted("gridViewBg"), [])
        }

        function test_wallpaperColourWallpaper() {
            verify(colourProject(presetX))
            harness.showBackgroundSubPage(testCase, 0)
            clickCell("gridViewBg", 2)
            const a = harness.metadata.backgroundListModel.data(harness.metadata.backgroundListModel.index(2, 0), 258)
            tryVerify(() => fixture.background(KorvantaEditor).type === 1, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).id === a, 3000, "id: " + fixture.background(KorvantaEditor).id)
            harness.showBackgroundSubPage(testCase, 1)
            clickCell("gridViewColor", rowOfColour(presetY))
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).type === 2, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).color === presetY, 3000, "color: " + fixture.background(KorvantaEditor).color)
            harness.showBackgroundSubPage(testCase, 0)
            clickCell("gridViewBg", 2)
            tryVerify(() => fixture.background(KorvantaEditor).type === 1, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).id === a, 3000, "id: " + fixture.background(KorvantaEditor).id)
            compare(highlighted("gridViewBg"), [2])
        }

        function test_undoWalksBackThroughKinds() {
            verify(colourProject(presetX))
            harness.showBackgroundSubPage(testCase, 0)
            clickCell("gridViewBg", 3)
            const a = fixture.background(KorvantaEditor).id
            harness.showBackgroundSubPage(testCase, 1)
            clickCell("gridViewColor", rowOfColour(presetY))
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).color === presetY, 3000, "color: " + fixture.background(KorvantaEditor).color)
            UndoManager.undo()
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).type === 1, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).id === a, 3000, "id: " + fixture.background(KorvantaEditor).id)
            UndoManager.undo()
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).type === 2, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).color === presetX, 3000, "color: " + fixture.background(KorvantaEditor).color)
            compare(highlighted("gridViewColor"), [rowOfColour(presetX)])
            UndoManager.redo()
            UndoManager.redo()
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).color === presetY, 3000, "color: " + fixture.background(KorvantaEditor).color)
        }

        function test_customColourThenPresetUndone() {
            verify(colourProject(presetX))
            const dialog = findChild(page(), "colorDialog")
            clickCell("gridViewColor", 0)
            tryCompare(dialog, "visible", true)
            dialog.selectedColor = "#123456"
            dialog.accept()
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).type === 2, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).color === "#123456", 3000, "color: " + fixture.background(KorvantaEditor).color)
            compare(highlighted("gridViewColor"), [0])
            clickCell("gridViewColor", rowOfColour(presetY))
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).color === presetY, 3000, "color: " + fixture.background(KorvantaEditor).color)
            UndoManager.undo()
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).color === "#123456", 3000, "color: " + fixture.background(KorvantaEditor).color)
            compare(highlighted("gridViewColor"), [0])
            UndoManager.undo()
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).color === presetX, 3000, "color: " + fixture.background(KorvantaEditor).color)
        }

        function test_dialogCancelChangesNothing() {
            verify(colourProject(presetX))
            const dialog = findChild(page(), "colorDialog")
            const before = UndoManager.count
            clickCell("gridViewColor", 0)
            tryCompare(dialog, "visible", true)
            dialog.reject()
            settle()
            compare(UndoManager.count, before)
            tryVerify(() => fixture.background(KorvantaEditor).color === presetX, 3000, "color: " + fixture.background(KorvantaEditor).color)
        }

        function test_imageSizeLimit() {
            verify(colourProject(presetX))
            harness.showBackgroundSubPage(testCase, 2)
            const area = findChild(page(), "localImageArea")
            const exact = fixture.makeImage("exact.png", "png", "#22AA44", 10485760)
            const over = fixture.makeImage("over.png", "png", "#22AA44", 10485761)
            verify(exact !== "" && over !== "")
            // Timed from before the drop, so a late turn of the event loop only lengthens it. The
            // hint's timer runs on the animation clock, which may run ahead of the wall clock (by
            // 9 % seen here), so "about 3 s" is at least 2.
            const dropped = Date.now()
            page().acceptDrop([fixture.fileUrl(over)])
            verify(area.isShowFileInvalidTips, "one byte more shows the hint")
            tryVerify(() => fixture.background(KorvantaEditor).type === 2, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryCompare(area, "isShowFileInvalidTips", false, 8000)
            const shownFor = Date.now() - dropped
            verify(shownFor >= 2000, "the hint shows for 3 s, not " + shownFor + " ms")
            page().acceptDrop([fixture.fileUrl(exact)])
            verify(!area.isShowFileInvalidTips)
            tryVerify(() => fixture.background(KorvantaEditor).type === 3, 3000, "type: " + fixture.background(KorvantaEditor).type)
        }

        // Pictures in "ffmpeg" are written by ffmpeg, the others by Qt; a gif is rejected by
        // its name, whatever it holds.
        function test_drops_data() {
            return [
                { tag: "upper-case extension", files: [["SHOT.PNG", "png"]], applied: 0 },
                { tag: "bmp", files: [["shot.bmp", "ffmpeg"]], applied: 0 },
                { tag: "webp", files: [["shot.webp", "ffmpeg"]], applied: 0 },
                { tag: "jpeg", files: [["shot.jpeg", "ffmpeg"]], applied: 0 },
                { tag: "two images use the first", files: [["first.jpg", "jpg"], ["second.png", "png"]], applied: 0 },
                { tag: "an image and a folder", files: [["one.png", "png"], ["folder", ""]], applied: -1 },
                { tag: "an image and a gif", files: [["one.png", "png"], ["moving.gif", "gif"]], applied: -1 }
            ]
        }

        function test_drops(data) {
            verify(colourProject(presetX))
            harness.showBackgroundSubPage(testCase, 2)
            const own = "#2080C0"
            const urls = []
            for (let i = 0; i < data.files.length; ++i) {
                const name = data.tag.replace(/ /g, "_") + "_" + data.files[i][0]
                const kind = data.files[i][1]
                const path = kind === "" ? fixture.makeFolder(name)
                           : kind === "ffmpeg" ? fixture.makePicture(name, own)
                           : kind === "gif" ? fixture.makeImage(name, "png", own)
                           : fixture.makeImage(name, kind, own)
                verify(path !== "", name)
                urls.push(fixture.fileUrl(path))
            }
            const before = UndoManager.count
            page().acceptDrop(urls)
            const background = fixture.background(KorvantaEditor)
            if (data.applied < 0) {
                compare(background.type, 2)
                compare(UndoManager.count, before)
                return
            }
            compare(background.type, 3)
            const suffix = data.files[data.applied][0].split(".").pop()
            verify(background.path.endsWith("custom_background." + suffix), background.path)
            compare(UndoManager.count, before + 1)
            // The composer reads the picture: the padding shows its colour.
            harness.metadata.padding = 20
            KorvantaEditor.seekToFrameByMs(500)
            const frame = () => KorvantaEditor.getCurrentPreviewFrameImageUrl(true)
            const height = fixture.framePixel(frame(), -1, -1).height
            verify(height > 0, "a composed frame")
            tryVerify(() => {
                const p = fixture.framePixel(frame(), 3, Math.round(height / 2))
                return Math.abs(p.r - 0x20) <= 8 && Math.abs(p.g - 0x80) <= 8 && Math.abs(p.b - 0xC0) <= 8
            }, 3000, "the padding shows the picture")
        }

        function test_imageTabAloneChangesNothing() {
            verify(colourProject(presetX))
            const before = UndoManager.count
            harness.showBackgroundSubPage(testCase, 2)
            harness.showBackgroundSubPage(testCase, 0)
            settle()
            compare(UndoManager.count, before)
            tryVerify(() => fixture.background(KorvantaEditor).type === 2, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).color === presetX, 3000, "color: " + fixture.background(KorvantaEditor).color)
        }

        function test_ownImageReturnsAfterUndo() {
            verify(colourProject(presetX))
            harness.showBackgroundSubPage(testCase, 2)
            page().acceptDrop([fixture.fileUrl(fixture.makeImage("own.png", "png", "#AA2222"))])
            const own = fixture.background(KorvantaEditor)
            compare(own.type, 3)
            harness.showBackgroundSubPage(testCase, 0)
            clickCell("gridViewBg", 1)
            tryVerify(() => fixture.background(KorvantaEditor).type === 1, 3000, "type: " + fixture.background(KorvantaEditor).type)
            UndoManager.undo()
            compare(harness.metadata.backgroundType, 2)
            tryVerify(() => fixture.background(KorvantaEditor).type === 3, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).path === own.path, 3000, "path: " + fixture.background(KorvantaEditor).path)
            UndoManager.undo()
            settle()
            tryVerify(() => fixture.background(KorvantaEditor).type === 2, 3000, "type: " + fixture.background(KorvantaEditor).type)
            tryVerify(() => fixture.background(KorvantaEditor).color === presetX, 3000, "color: " + fixture.background(KorvantaEditor).color)
            UndoManager.redo()
            tryVerify(() => fixture.background(KorvantaEditor).type === 3, 3000, "type: " + fixture.background(KorvantaEditor).type)
        }
    }
}
