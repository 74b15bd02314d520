import QtQuick
import QtTest
import korvanta_core 1.0

// A fixture picture of four coloured quadrants drawn by the preview item, read back from the
// window: upright, fitted, masked to a circle in camera mode, and taken in once per frame.
Rectangle {
    id: root
    width: 440
    height: 220
    color: "white"

    PreviewOutput {
        id: fitted
        x: 0
        y: 0
        width: 200
        height: 200
        outputType: PreviewOutput.OutputType_Playback
    }
    PreviewOutput {
        id: camera
        x: 220
        y: 0
        width: 200
        height: 200
        outputType: PreviewOutput.OutputType_Camera
    }

    TestCase {
        name: "PreviewOutputPicture"
        when: windowShown

        function near(pixel, color, what) {
            const tolerance = 40 / 255
            verify(Math.abs(pixel.r - color.r) < tolerance && Math.abs(pixel.g - color.g) < tolerance
                   && Math.abs(pixel.b - color.b) < tolerance,
                   what + ": " + pixel + " is not near " + color)
        }

        function check(nv12) {
            fitted.receiveEditorFrameData(fixture.frame(160, 90, nv12))
            camera.receiveCameraFrameData(fixture.frame(160, 90, nv12))
            waitForRendering(root)
            const image = grabImage(root)
            image.save(fixture.screenshotPath(nv12 ? "preview-output-nv12" : "preview-output-bgra"))
            const white = Qt.rgba(1, 1, 1, 1)
            // Fitted: 160 x 90 in 200 x 200 fills (0, 43.75, 200, 112.5).
            near(image.pixel(100, 20), white, "band above")
            near(image.pixel(100, 180), white, "band below")
            near(image.pixel(50, 70), fixture.quadrantColor(0), "top left")
            near(image.pixel(150, 70), fixture.quadrantColor(1), "top right")
            near(image.pixel(50, 130), fixture.quadrantColor(2), "bottom left")
            near(image.pixel(150, 130), fixture.quadrantColor(3), "bottom right")
            // Camera: the centre square in a circle; corners stay the window's white.
            near(image.pixel(220 + 60, 60), fixture.quadrantColor(0), "camera top left")
            near(image.pixel(220 + 140, 60), fixture.quadrantColor(1), "camera top right")
            near(image.pixel(220 + 60, 140), fixture.quadrantColor(2), "camera bottom left")
            near(image.pixel(220 + 140, 140), fixture.quadrantColor(3), "camera bottom right")
            near(image.pixel(220 + 8, 8), white, "outside the circle")
            near(image.pixel(220 + 192, 192), white, "outside the circle")
            near(image.pixel(220 + 90, 6), fixture.quadrantColor(0), "inside the rim")
        }

        function test_bgra() { check(false) }
        function test_nv12() { check(true) }

        // A buffer handed over again carries a new picture (a pool reuses its buffers) and is
        // shown anew; redrawn without a new frame, the item keeps the picture it took in and
        // does not read the buffer again (the software back-end draws BGRA straight from it).
        function reuse(nv12) {
            const picture = fixture.reusablePicture(160, 90, nv12)
            fitted.fillMode = PreviewOutput.PreserveAspectFit
            fitted.receiveEditorFrameData(picture.frame())
            waitForRendering(root)
            near(grabImage(root).pixel(50, 70), fixture.quadrantColor(0), "first picture")

            picture.turn()
            fitted.fillMode = PreviewOutput.Stretch // a redraw that moves the picture
            waitForRendering(root)
            let image = grabImage(root)
            const readsBuffer = fixture.softwareBackend() && !nv12
            near(image.pixel(50, 20), readsBuffer ? fixture.turnedQuadrantColor(0, 1) : fixture.quadrantColor(0),
                 "redrawn, stretched over the band")

            fitted.receiveEditorFrameData(picture.frame())
            waitForRendering(root)
            image = grabImage(root)
            for (let q = 0; q < 4; ++q)
                near(image.pixel(q % 2 ? 150 : 50, q < 2 ? 50 : 150), fixture.turnedQuadrantColor(q, 1),
                     "the same buffer again, quadrant " + q)
            fitted.fillMode = PreviewOutput.PreserveAspectFit
            waitForRendering(root)
        }

        function test_reusedBgra() { reuse(false) }
        function test_reusedNv12() { reuse(true) }
    }
}
