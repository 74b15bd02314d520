import QtQuick
import QtTest

// The picking windows through the manager's interface: one window per screen, the default
// region, ratios, drags and typed sizes that must stay on one screen, display mode, Esc.
// The first screen runs at scale 2 (1920 x 1080 pixels, 960 x 540 points), the second at 1.
Item {
    id: root
    width: 200
    height: 200

    property var manager: null

    SignalSpy { id: areaSpy; signalName: "pickingAreaFinished" }
    SignalSpy { id: screenSpy; signalName: "pickingScreenFinished" }

    TestCase {
        name: "PickingWindows"
        when: windowShown

        function init() {
            const component = Qt.createComponent("qrc:/qml/PickingHolder/PickingHolderManager.qml")
            verify(component.status === Component.Ready, component.errorString())
            manager = component.createObject(root)
            areaSpy.target = manager
            screenSpy.target = manager
            areaSpy.clear()
            screenSpy.clear()
            usageEvents.clear()
        }
        function cleanup() {
            manager.destructionHolder()
            manager.destroy()
            manager = null
            wait(50)
        }

        function holder(i) {
            return manager.screenWindowList[i]
        }
        function zone(i) {
            return findChild(holder(i), "zone")
        }
        function region(i) {
            const z = zone(i)
            return Qt.rect(z.x + 5, z.y + 5, z.width - 10, z.height - 10)
        }
        // In the window's coordinates: the area moves with the zone it drags.
        function dragZone(i, dx, dy) {
            const content = holder(i).contentItem
            const p = findChild(holder(i), "moveArea").mapToItem(content, 20, 20)
            // The move that starts the drag only starts it.
            mousePress(content, p.x - 1, p.y)
            mouseMove(content, p.x, p.y)
            for (let s = 1; s <= 4; ++s)
                mouseMove(content, p.x + dx * s / 4, p.y + dy * s / 4)
            mouseRelease(content, p.x + dx, p.y + dy)
        }
        function chooseRatio(i, index) {
            findChild(holder(i), "aspectCombo").currentIndex = index
        }

        function test_defaultRegionOnEveryScreen() {
            manager.customSize()
            compare(manager.screenWindowList.length, Qt.application.screens.length)
            compare(manager.screenRecordRect, Qt.rect(384, 216, 1152, 648))
            tryVerify(() => holder(0).visible)
            compare(region(0), Qt.rect(192, 108, 576, 324))
            compare(findChild(holder(0), "widthField").text, "1152")
            compare(findChild(holder(0), "heightField").text, "648")
            compare(holder(0).title, "PendralExcludeWnd")
            verify(holder(0).flags & Qt.WindowStaysOnTopHint)
            tryVerify(() => findChild(holder(0), "sizePanel").visible)
            // The second screen's window sees the region outside itself: no panel there.
            wait(50)
            verify(!findChild(holder(1), "sizePanel").visible)
            mouseMove(zone(0), 40, 40)
            tryVerify(() => zone(0).enableAdjust)
            wait(300)
            screenShooter.shoot("region-mode")
        }

        function test_ratioSetsTheWidthAndCustomUnlocks() {
            manager.customSize()
            manager.screenRecordRect = Qt.rect(0, 0, 1000, 1080)
            chooseRatio(0, 1) // 16:9
            compare(manager.screenRecordRect, Qt.rect(0, 0, 1920, 1080))
            verify(manager.aspectRatioLocked)
            compare(region(0), Qt.rect(0, 0, 960, 540))
            compare(findChild(holder(1), "aspectCombo").currentText, "16:9")
            chooseRatio(0, 0) // Custom
            verify(!manager.aspectRatioLocked)
            compare(manager.screenRecordRect, Qt.rect(0, 0, 1920, 1080))
            const activities = usageEvents.events.map(e => e.activity)
            verify(activities.indexOf("Click_AspectRatio") >= 0)
            verify(activities.indexOf("Result_CustomRatio_ixo") >= 0)
        }

        function test_ratioKeepsTheRegionOnItsScreen() {
            manager.customSize()
            manager.screenRecordRect = Qt.rect(500, 0, 1000, 1080)
            manager.setMaskScale(16, 9)
            compare(manager.screenRecordRect, Qt.rect(0, 0, 1920, 1080))
            // Wider than the screen: shrunk, ratio kept.
            manager.unlockAspectRatio()
            manager.screenRecordRect = Qt.rect(100, 0, 800, 1080)
            manager.setMaskScale(32, 9)
            compare(manager.screenRecordRect, Qt.rect(0, 0, 1920, 540))
            // A region that fits keeps x.
            manager.unlockAspectRatio()
            manager.screenRecordRect = Qt.rect(100, 100, 300, 540)
            manager.setMaskScale(4, 3)
            compare(manager.screenRecordRect, Qt.rect(100, 100, 720, 540))
            manager.setMaskScale(0, 3)
            compare(manager.aspectRatioSize, Qt.size(4, 3))
        }

        function test_dragHalfOverTheEdgeSnapsBack() {
            manager.customSize()
            tryVerify(() => holder(0).visible)
            const before = region(0)
            dragZone(0, 500, 0)
            compare(region(0), before)
            compare(manager.screenRecordRect, Qt.rect(384, 216, 1152, 648))
            // A drag that stays on the screen is kept and reaches the manager.
            dragZone(0, 100, 50)
            compare(region(0), Qt.rect(292, 158, 576, 324))
            compare(manager.screenRecordRect, Qt.rect(584, 316, 1152, 648))
        }

        function test_typedSizeBelowAHundredPixelsRestores() {
            manager.customSize()
            manager.screenRecordRect = Qt.rect(2020, 100, 800, 600)
            compare(region(1), Qt.rect(100, 100, 800, 600))
            wait(300)
            screenShooter.shoot("region-second-screen")
            const width = findChild(holder(1), "widthField")
            // Edited as typing does, which keeps the field's binding to the region.
            const type = text => {
                width.remove(0, width.length)
                width.insert(0, text)
                width.editingFinished()
            }
            type("80")
            compare(region(1), Qt.rect(100, 100, 800, 600))
            compare(width.text, "800")
            type("640")
            compare(region(1), Qt.rect(100, 100, 640, 600))
            compare(width.text, "640")
            compare(manager.screenRecordRect, Qt.rect(2020, 100, 640, 600))
            const sizes = usageEvents.events.filter(e => e.activity === "Result_EditSize").map(e => e.attributes.Size)
            compare(sizes[sizes.length - 1], "640*600")
            width.text = "abc"
            width.editingFinished()
            compare(region(1), Qt.rect(100, 100, 640, 600))
        }

        function test_regionMovedOntoTheOtherScreenFinishesThere_data() {
            return [
                { tag: "second to first", start: Qt.rect(2020, 100, 400, 300), from: 1, dx: -1900,
                  moved: Qt.rect(120, 100, 400, 300), to: 0, region: Qt.rect(60, 50, 200, 150) },
                { tag: "first to second", start: Qt.rect(120, 100, 400, 300), from: 0, dx: 950,
                  moved: Qt.rect(2020, 100, 400, 300), to: 1, region: Qt.rect(100, 100, 400, 300) }
            ]
        }
        function test_regionMovedOntoTheOtherScreenFinishesThere(data) {
            manager.customSize()
            manager.screenRecordRect = data.start
            tryVerify(() => holder(data.from).visible)
            dragZone(data.from, data.dx, 0)
            compare(manager.screenRecordRect, data.moved)
            compare(region(data.to), data.region)
            wait(300)
            screenShooter.shoot("region-moved-to-screen-" + (data.to + 1))
            const start = findChild(holder(data.to), "regionStartButton")
            tryVerify(() => findChild(holder(data.to), "sizePanel").visible)
            mouseClick(start)
            compare(areaSpy.count, 1)
            compare(areaSpy.signalArguments[0][0], data.to)
            compare(areaSpy.signalArguments[0][1], data.moved)
            compare(manager.screenWindowList.length, 0)
            compare(usageEvents.events[0].activity, "Click_Start")
            compare(usageEvents.events[0].source, "Custom")
        }

        function test_escapeRemovesEveryWindowWithoutAnEvent() {
            manager.customSize()
            const first = holder(0)
            tryVerify(() => first.visible)
            first.requestActivate()
            tryVerify(() => first.active, 3000)
            usageEvents.clear()
            keyClick(Qt.Key_Escape)
            tryCompare(manager.screenWindowList, "length", 0)
            compare(areaSpy.count + screenSpy.count, 0)
            compare(usageEvents.events.length, 0)
        }

        function test_displayModeShowsTheInformationOnlyUnderThePointer() {
            manager.selectScreen()
            const first = holder(0), second = holder(1)
            tryVerify(() => first.visible && second.visible)
            verify(first.isFullScreenMode)
            compare(region(0), Qt.rect(0, 0, 960, 540))
            mouseMove(zone(0), 400, 300)
            tryVerify(() => findChild(first, "displayInfo").visible)
            verify(!findChild(second, "displayInfo").visible)
            verify(!findChild(first, "sizePanel").visible)
            verify(/^1920 \* 1080 @ \d+Hz$/.test(findChild(first, "screenSizeText").text),
                   findChild(first, "screenSizeText").text)
            compare(findChild(first, "screenNameText").text, Qt.application.screens[0].name)
            const startButton = findChild(first, "displayStartButton")
            const cancelButton = findChild(first, "displayCancelButton")
            compare(cancelButton.mapToItem(null, 0, 0).y - startButton.mapToItem(null, 0, startButton.height).y, 20)
            wait(300)
            screenShooter.shoot("display-mode")
            // The real pointer over the first screen, then over the second: the block follows it.
            const one = Qt.application.screens[0], other = Qt.application.screens[1]
            pointer.moveTo(one.virtualX + one.width / 2, one.virtualY + one.height / 2)
            tryVerify(() => findChild(first, "displayInfo").visible)
            wait(100)
            pointer.moveTo(other.virtualX + other.width / 2, other.virtualY + other.height / 2)
            tryVerify(() => !findChild(first, "displayInfo").visible)
            tryVerify(() => findChild(second, "displayInfo").visible)
            compare(findChild(second, "screenNameText").text, Qt.application.screens[1].name)
            wait(300)
            screenShooter.shoot("display-mode-second-screen")
            pointer.moveTo(other.virtualX + other.width - 1, other.virtualY + other.height - 1) // out of the way
            mouseMove(zone(0), 400, 300)
            tryVerify(() => findChild(first, "displayInfo").visible)
            mouseClick(findChild(first, "displayStartButton"))
            compare(screenSpy.count, 1)
            compare(screenSpy.signalArguments[0][0], 0)
            compare(screenSpy.signalArguments[0][1], Qt.rect(0, 0, 1920, 1080))
            compare(screenSpy.signalArguments[0][2], Qt.application.screens[0].name)
            compare(usageEvents.events[0].source, "Display")
        }

        function test_cancelButtonRemovesTheWindows() {
            manager.customSize()
            tryVerify(() => findChild(holder(0), "sizePanel").visible)
            mouseClick(findChild(holder(0), "regionCancelButton"))
            compare(manager.screenWindowList.length, 0)
            compare(usageEvents.events[0].activity, "Click_CancelRecording")
            compare(usageEvents.events[0].source, "Custom")
        }

        function test_hiddenWindowComesBack() {
            manager.customSize()
            const first = holder(0)
            tryVerify(() => first.visible)
            first.visible = false
            tryVerify(() => first.visible, 2500)
        }
    }
}
