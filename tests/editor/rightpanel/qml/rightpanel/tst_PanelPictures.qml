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
                mouseClick(find("tab" + type), 20, 20)
                shoot(names[type])
            }
            mouseClick(find("tab0"), 20, 20)
            for (let sub = 0; sub < 3; ++sub) {
                mouseClick(findChild(find("areaPage"), "bgTab" + sub), 20, 16)
                shoot("background-" + sub)
            }
            const dialog = findChild(find("areaPage"), "colorDialog")
            mouseClick(findChild(find("areaPage"), "bgTab1"), 20, 16)
            wait(300)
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

            mouseClick(find("tab0"), 20, 20)
            mouseClick(findChild(find("areaPage"), "bgTab1"), 20, 16)
            wait(300)
            const grid = findChild(find("areaPage"), "gridViewColor")
            mouseClick(grid.itemAtIndex(6), 16, 16) // "#FF6B52"
            wait(60)
            const paddingUrl = (function() { meta.padding = 20; return frame() })()
            near(color(paddingUrl, 3, Math.round(h / 2)), [0xFF, 0x6B, 0x52], 6, "padding shows the colour")
            verify(fixture.frameDifference(plain, paddingUrl, Qt.rect(w / 2 - 20, h / 2 - 20, 40, 40)) > 0,
                   "the screen is scaled into the padding")
            // Corners: the screen's corner becomes background where the square corner was picture.
            const before = frame()
            meta.roundCorner = 30
            const rounded = frame()
            verify(fixture.frameDifference(before, rounded, Qt.rect(0, 0, w / 8, h / 8)) > 20, "rounded corner")
            near(color(rounded, w / 2, h / 2), color(before, w / 2, h / 2), 4, "the middle stays")

            // Camera top left at 40 %, then mirrored.
            meta.showCamera = true
            meta.cameraPosType = 0
            meta.cameraSize = 40
            const placed = frame()
            verify(fixture.frameDifference(rounded, placed, Qt.rect(0, 0, w / 4, h / 4)) > 100, "camera top left")
            meta.cameraMirror = true
            const mirrored = frame()
            verify(fixture.frameDifference(placed, mirrored, Qt.rect(0, 0, w / 3, h / 2)) > 20, "mirrored camera")
            compare(fixture.frameDifference(placed, mirrored, Qt.rect(w * 2 / 3, h / 2, w / 3, h / 2)), 0,
                    "nothing else moves")

            // Cursor: size 3, then another set.
            meta.cursorSize = 3
            const small = frame()
            meta.cursorSize = 6
            const large = frame()
            verify(fixture.frameDifference(small, large) > 20, "the cursor grows")
            mouseClick(find("tab1"), 20, 20)
            mouseClick(findChild(find("mousePage"), "gridViewCursor").itemAtIndex(5), 26, 26)
            compare(fixture.cursorSet(KorvantaEditor), "005")
            verify(fixture.frameDifference(large, frame()) > 20, "another cursor set")
            grabImage(root).save(fixture.screenshotPath("rightpanel-composed"))
        }
    }
}
