import QtQuick
import QtTest

// The selection frame: handles move and resize the target, a locked ratio keeps the centre,
// edges dragged past each other flip, customAdjust only reports, and the handles linger.
Item {
    id: root
    width: 800
    height: 600

    property var frame: null

    SignalSpy { id: adjustSpy; signalName: "adjustSized" }

    function makeFrame(properties) {
        const component = Qt.createComponent("qrc:/qml/PublicUI/AdjustSizeItem.qml")
        if (component.status !== Component.Ready)
            throw new Error(component.errorString())
        return component.createObject(root, properties)
    }


    TestCase {
        name: "AdjustSizeItem"
        when: windowShown

        // In the root's coordinates: the handle moves with the frame it resizes.
        function drag(item, dx, dy) {
            const p = item.mapToItem(root, item.width / 2, item.height / 2)
            mousePress(root, p.x, p.y)
            const steps = 5
            for (let i = 1; i <= steps; ++i)
                mouseMove(root, p.x + dx * i / steps, p.y + dy * i / steps)
            mouseRelease(root, p.x + dx, p.y + dy)
        }

        function handle(name) {
            return findChild(frame, name)
        }

        function init() {
            frame = makeFrame({ x: 100, y: 100, width: 320, height: 180 })
            frame.window = frame
            adjustSpy.target = frame
            adjustSpy.clear()
            mouseMove(root, 260, 190) // over the frame: handles shown
            tryCompare(frame, "enableAdjust", true)
        }
        function cleanup() {
            frame.destroy()
            frame = null
            mouseMove(root, 790, 590)
        }

        function test_rightHandleAtSixteenToNineKeepsTheCentre() {
            frame.aspectRatio = 16 / 9
            const centreY = frame.y + frame.height / 2
            drag(handle("handleRight"), 50, 0)
            compare(frame.width, 370)
            fuzzyCompare(frame.height, 180 + 28.125, 0.001)
            fuzzyCompare(frame.y + frame.height / 2, centreY, 0.001)
            compare(frame.x, 100)
            verify(adjustSpy.count > 0)
        }

        function test_cornerDraggedPastTheOppositeOneFlips() {
            drag(handle("handleTopLeft"), 370, 230)
            compare(frame.x, 420)
            compare(frame.y, 280)
            compare(frame.width, 50)
            compare(frame.height, 50)
        }

        function test_leftTopCornerAtARatioKeepsTheBottomRight() {
            frame.aspectRatio = 2
            drag(handle("handleTopLeft"), -40, 0)
            compare(frame.width, 360)
            compare(frame.height, 180)
            compare(frame.x + frame.width, 420)
            compare(frame.y + frame.height, 280)
        }

        function test_customAdjustOnlyReports() {
            frame.customAdjust = true
            drag(handle("handleBottom"), 0, 40)
            compare(Qt.rect(frame.x, frame.y, frame.width, frame.height), Qt.rect(100, 100, 320, 180))
            verify(adjustSpy.count > 0)
            const last = adjustSpy.signalArguments[adjustSpy.count - 1]
            compare(last[0], Qt.BottomEdge)
            compare(last[1], Qt.rect(100, 100, 320, 220))
        }

        function test_handlesStayHalfASecondAfterThePointerLeft() {
            mouseMove(root, 700, 500)
            wait(300)
            verify(frame.enableAdjust)
            mouseMove(root, 200, 150) // back within the half second: no flicker
            wait(400)
            verify(frame.enableAdjust)
            mouseMove(root, 700, 500)
            wait(250)
            verify(frame.enableAdjust)
            tryCompare(frame, "enableAdjust", false, 1000)
            verify(!handle("handleRight").visible)
        }

        function test_neverShownWithTheHelperOff() {
            frame.enableAdjustHelper = false
            tryCompare(frame, "enableAdjust", false, 1000)
            mouseMove(root, 250, 190)
            wait(100)
            verify(!frame.enableAdjust)
            verify(!handle("handleRight").visible)
            // A press where the handle would be resizes nothing.
            mousePress(root, 420, 190)
            mouseMove(root, 470, 190)
            mouseRelease(root, 470, 190)
            compare(frame.width, 320)
        }
    }
}
