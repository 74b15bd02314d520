import QtQuick
import QtTest
import KorvantaEditor 1.0

// What the pages look like, and the composed frame following the choices made on them.
Item {
    id: root
    width: 1192
    height: 718

    EditorHarness {
        id: harness
    }

    TestCase {
        id: testCase
        name: "PanelPictures"
        when: windowShown

        function find(name) { return findChild(harness.panel, name) }

        function cleanup() {
            harness.close()
        }

        function shoot(name) {
            // Clicks leave no hover behind for a person moving on.
            for (let type = 0; type < 6; ++type)
                mouseMove(find("tab" + type), 20, 20)
            mouseMove(root, 600, 600)
            wait(300)
            grabImage(root).save(fixture.screenshotPath("rightpanel-" + name))
        }

        function test_screenshots() {
            verify(harness.open({ background: { type: 2, color: "#0655D6", colorType: 2 } }))
            const zooms = harness.metadata.zoomEventListModel
            zooms.insert(0, { elementId: "zoomA", startTime: 200, endTime: 1200, zooms: 3.5, isActive: true })
            harness.metadata.cameraClipListModel.insert(0, { elementId: "camA", startTime: 0, endTime: 1000,
                size: 30, roundCorner: 10, posType: 8, position: Qt.point(0.7, 0.6), isActive: true })
            const names = ["background", "cursor", "camera", "captions", "audio", "animations"]
            for (let type = 0; type < 6; ++type) {
                harness.clickTab(testCase, type)
                shoot(names[type])
            }
            harness.clickTab(testCase, 0)
            for (let sub = 0; sub < 3; ++sub) {
                harness.showBackgroundSubPage(testCase, sub)
                shoot("background-" + sub)
            }
            const dialog = findChild(find("areaPage"), "colorDialog")
            harness.showBackgroundSubPage(testCase, 1)
            mouseClick(findChild(find("areaPage"), "gridViewColor").itemAtIndex(0), 16, 16)
            tryCompare(dialog, "visible", true)
            shoot("colour-dialog")
            dialog.reject()
            harness.panel.setTrackSettingPage("video", harness.elementItem("video", 0), true)
            shoot("slice-editor")
            harness.panel.setTrackSettingPage("zoom", harness.elementItem("zoom", 0), true)
            shoot("zoom-editor")
            harness.panel.setTrackSettingPage("camera", harness.elementItem("camera", 0), true)
            shoot("camera-editor")
            findChild(find("cameraEditPage"), "customButton").clicked()
            tryCompare(find("customCameraDialog"), "opened", true)
            shoot("camera-editor-dialog")
        }

        function color(url, x, y) {
            const p = fixture.framePixel(url, x, y)
            return [p.r, p.g, p.b]
        }

        function near(actual, expected, tolerance, what) {
            for (let i = 0; i < 3; ++i)
                verify(Math.abs(actual[i] - expected[i]) <= tolerance, what + ": " + actual + " against " + expected)
        }

        // Padding 20, corners 30, a preset colour, cursor size 3 and another set, the camera top
        // left, mirrored, at 40 %: each shows in the composed frame where the composer draws it.
        function test_composedFrameFollows() {
            verify(harness.open({ background: { type: 2, color: "#1E1E1E", colorType: 1 } }))
            KorvantaEditor.seekToFrameByMs(500)
            const meta = harness.metadata
            const frame = () => KorvantaEditor.getCurrentPreviewFrameImageUrl(true)
            const plain = frame()
            const size = fixture.framePixel(plain, -1, -1)
            verify(size.width > 0, "a composed frame")
            const w = size.width
            const h = size.height
            const preset = [0xFF, 0x6B, 0x52]

            harness.clickTab(testCase, 0)
            harness.showBackgroundSubPage(testCase, 1)
            const grid = findChild(find("areaPage"), "gridViewColor")
            mouseClick(grid.itemAtIndex(6), 16, 16) // "#FF6B52"
            meta.padding = 20
            const showsPreset = c => Math.abs(c[0] - preset[0]) <= 6 && Math.abs(c[1] - preset[1]) <= 6
                                     && Math.abs(c[2] - preset[2]) <= 6
            tryVerify(() => showsPreset(color(frame(), 3, Math.round(h / 2))), 3000, "padding shows the colour")
            const padded = frame()
            fixture.saveFrame(padded, "composed-padding")
            // The screen (16:9 on a 16:9 canvas) fills the middle 80 %.
            const left = Math.round(w * 0.1)
            const top = Math.round(h * 0.1)
            const right = Math.round(w * 0.9)
            const bottom = Math.round(h * 0.9)
            // The screen's grey against the background's red, which its shadow darkens.
            const background = c => c[0] - c[1] > 50
            verify(background(color(padded, left - 20, Math.round(h / 2))), "background left of the screen")
            verify(!background(color(padded, left + 3, Math.round(h / 2))), "screen right of its edge")
            // The left ones: the caption and the camera cover the right ones.
            const corners = [[left + 2, top + 2], [left + 2, bottom - 3]]
            for (let i = 0; i < corners.length; ++i)
                verify(!background(color(padded, corners[i][0], corners[i][1])), "a square corner is picture " + i)

            // Corners 30: the screen's corners turn to background, the edges' middles stay.
            meta.roundCorner = 30
            const rounded = frame()
            fixture.saveFrame(rounded, "composed-corners")
            for (let i = 0; i < corners.length; ++i)
                verify(background(color(rounded, corners[i][0], corners[i][1])),
                       "rounded corner " + i + ": " + color(rounded, corners[i][0], corners[i][1]))
            near(color(rounded, Math.round(w / 2), top + 2), color(padded, Math.round(w / 2), top + 2), 4, "top edge")
            near(color(rounded, left + 2, Math.round(h / 2)), color(padded, left + 2, Math.round(h / 2)), 4, "left edge")

            // The cursor, drawn at the mouse track's point for 500 ms: (0.0325, 0.2625) of the
            // screen. Its size and set change that place only.
            const hotX = left + (right - left) * 0.0325
            const hotY = top + (bottom - top) * 0.2625
            // The cursor hangs right of and below its hot spot; above and left of it nothing moves.
            const around = Qt.rect(hotX - 10, hotY - 10, w - hotX + 10, h - hotY + 10)
            const above = Qt.rect(0, 0, w, hotY - 20)
            const leftOf = Qt.rect(0, 0, hotX - 20, h)
            meta.cursorSize = 3
            const small = frame()
            meta.cursorSize = 6
            const large = frame()
            fixture.saveFrame(large, "composed-cursor")
            verify(fixture.frameDifference(small, large, around) > 20, "the cursor grows where it is drawn")
            compare(fixture.frameDifference(small, large, above), 0, "nothing changes above it")
            compare(fixture.frameDifference(small, large, leftOf), 0, "nor left of it")
            harness.clickTab(testCase, 1)
            // The page is laid out and the panel's scroll at rest before the cell is clicked:
            // a scroll returning to its bounds after the page change moves the cell away.
            const pageScroll = find("flickableContent")
            const cursorGrid = findChild(find("mousePage"), "gridViewCursor")
            tryVerify(() => cursorGrid.visible && cursorGrid.itemAtIndex(5) !== null && !pageScroll.moving, 10000,
                      "the cursor page shows")
            waitForRendering(cursorGrid)
            mouseClick(cursorGrid.itemAtIndex(5), 26, 26)
            tryVerify(() => fixture.cursorSet(KorvantaEditor) === "005", 5000, "cursor set " + fixture.cursorSet(KorvantaEditor))
            const otherSet = frame()
            verify(fixture.frameDifference(large, otherSet, around) > 20, "another cursor set")
            compare(fixture.frameDifference(large, otherSet, above), 0, "drawn at the same place")
            compare(fixture.frameDifference(large, otherSet, leftOf), 0, "drawn at the same place")

            // Camera top left at 40 %: its square there shows the camera's own picture, the
            // code of its time, read as drawn; mirrored, it reads only mirrored.
            meta.showCamera = true
            meta.cameraPosType = 0
            meta.cameraSize = 40
            const placed = frame()
            fixture.saveFrame(placed, "composed-camera")
            const square = KorvantaEditor.getCurrentPreviewCameraOutputRectNorm()
            verify(square.x < 0.1 && square.y < 0.15 && square.width > 0.1, "top left: " + square)
            fuzzyCompare(square.width * w, square.height * h, 1.5)
            compare(fixture.frameTime(placed, square, false), 500, "the camera's picture")
            compare(fixture.frameTime(placed, square, true), -1)
            meta.cameraMirror = true
            const mirrored = frame()
            fixture.saveFrame(mirrored, "composed-camera-mirrored")
            compare(fixture.frameTime(mirrored, square, true), 500, "the camera's picture, mirrored")
            compare(fixture.frameTime(mirrored, square, false), -1)
            compare(fixture.frameDifference(placed, mirrored, Qt.rect(w * 2 / 3, h / 2, w / 3, h / 2)), 0,
                    "nothing else moves")
            grabImage(root).save(fixture.screenshotPath("rightpanel-composed"))
        }
    }
}
