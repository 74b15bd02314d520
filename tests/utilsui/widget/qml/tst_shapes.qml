import QtQuick
import QtTest
import KorvantaUtilsUI 1.0

// Corner masks and rounded shapes, checked on grabbed pixels with a tolerance (rasterisers
// differ by a level or two between processors).
Item {
    id: top
    width: 600
    height: 400

    Rectangle { anchors.fill: parent; color: "#000000" }

    Component {
        id: borderRadius
        Item {
            width: 100; height: 60
            property alias mask: mask
            Rectangle { anchors.fill: parent; color: "#0000FF" }
            EBorderRadius { id: mask; anchors.fill: parent; cornerColor: "#FFFFFF" }
        }
    }
    Component {
        id: roundShape
        ERoundShape {
            width: 100; height: 60; radius: 20
            contentItem: Component { Rectangle { color: "#00FF00" } }
        }
    }
    Component { id: roundRect; CRoundRectangle { width: 100; height: 60; radius: 20; color: "#FF0000" } }
    Component { id: ring; ECircleProgressBar { width: 60; height: 60; bgColor: "#404040"; barColor: "#FFFFFFFF" } }

    TestCase {
        name: "Shapes"
        when: windowShown

        function near(image, x, y, expected, what) {
            const c = image.pixel(x, y)
            const e = Qt.color(expected)
            const ok = Math.abs(c.r - e.r) < 0.05 && Math.abs(c.g - e.g) < 0.05 && Math.abs(c.b - e.b) < 0.05
            verify(ok, what + " at " + x + "," + y + ": got " + c + " expected " + expected)
        }

        function test_border_radius_pieces() {
            const host = createTemporaryObject(borderRadius, top)
            waitForRendering(host)
            let img = grabImage(host)
            near(img, 1, 1, "#FFFFFF", "top-left corner")
            near(img, 98, 58, "#FFFFFF", "bottom-right corner")
            near(img, 9, 9, "#0000FF", "inside the arc")
            near(img, 50, 30, "#0000FF", "middle")
            host.mask.radiusCorners = Qt.AlignLeft | Qt.AlignTop
            host.mask.rtCornerColor = "#000000"
            waitForRendering(host)
            img = grabImage(host)
            near(img, 1, 1, "#FFFFFF", "selected corner")
            near(img, 98, 1, "#0000FF", "unselected corner")
            host.mask.radiusCorners = Qt.AlignLeft | Qt.AlignRight
            waitForRendering(host)
            img = grabImage(host)
            near(img, 1, 1, "#0000FF", "no corner with only horizontal flags")
        }

        function test_round_shape_masks() {
            const s = createTemporaryObject(roundShape, top)
            tryCompare(s, "state", "normal")
            waitForRendering(s)
            let img = grabImage(s)
            near(img, 1, 1, "#000000", "rounded corner")
            near(img, 50, 30, "#00FF00", "middle")
            s.radiusCorners = Qt.AlignLeft | Qt.AlignTop | Qt.AlignBottom
            waitForRendering(s)
            img = grabImage(s)
            near(img, 1, 1, "#000000", "left corner still rounded")
            near(img, 98, 1, "#00FF00", "right corner square")
            s.radius = 200
            waitForRendering(s)
            img = grabImage(s)
            near(img, 50, 30, "#00FF00", "an oversized radius is clamped, the middle stays")
        }

        function test_round_rectangle_corner_squares() {
            const r = createTemporaryObject(roundRect, top, { radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop })
            waitForRendering(r)
            const img = grabImage(r)
            near(img, 1, 1, "#000000", "top corner rounded")
            near(img, 1, 58, r.color, "bottom corner square")
        }

        function test_progress_ring_polls() {
            const p = createTemporaryObject(ring, top)
            waitForRendering(p)
            let img = grabImage(p)
            near(img, 30, 2, "#404040", "background circle at the top")
            p.progress = 0.25
            wait(600)
            waitForRendering(p)
            img = grabImage(p)
            near(img, 50, 11, "#FFFFFF", "the arc between the top and the right")
            near(img, 11, 50, "#404040", "no arc lower left")
        }
    }
}
