import QtQuick
import QtTest

// The pickers and the border on 2880 x 1800 screens at scale 2, and the camera preview on a
// 1440 x 900 screen with a 25-pixel panel, on private X servers that tst_PickingOnRetinaScreens
// starts (each case skipped elsewhere).
Item {
    id: root
    width: 200
    height: 200

    function create(url, parentItem) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready)
            throw new Error(component.errorString())
        return component.createObject(parentItem)
    }

    TestCase {
        name: "FirstScreenRetina"
        when: windowShown

        function test_defaultRegionAndRatios() {
            if (retinaLayout !== "first-retina")
                skip("needs a 2880 x 1800 first screen at scale 2")
            compare(Qt.application.screens[0].width, 1440)
            const manager = create("qrc:/qml/PickingHolder/PickingHolderManager.qml", root)
            manager.customSize()
            const holder = manager.screenWindowList[0]
            const zone = findChild(holder, "zone")
            compare(manager.screenRecordRect, Qt.rect(576, 360, 1728, 1080))
            compare(Qt.rect(zone.x + 5, zone.y + 5, zone.width - 10, zone.height - 10), Qt.rect(288, 180, 864, 540))
            compare(findChild(holder, "widthField").text, "1728")
            compare(findChild(holder, "heightField").text, "1080")
            const combo = findChild(holder, "aspectCombo")
            combo.currentIndex = 1 // 16:9
            compare(manager.screenRecordRect, Qt.rect(576, 360, 1920, 1080))
            combo.currentIndex = 0 // Custom
            verify(!manager.aspectRatioLocked)
            compare(manager.screenRecordRect, Qt.rect(576, 360, 1920, 1080))
            // Near the right edge: 16:9 moves it left, so it stays on the screen.
            manager.screenRecordRect = Qt.rect(2000, 360, 800, 1080)
            combo.currentIndex = 1
            compare(manager.screenRecordRect, Qt.rect(960, 360, 1920, 1080))
            manager.destructionHolder()
            manager.destroy()
        }
    }

    TestCase {
        name: "SecondScreenRetina"
        when: windowShown

        function test_borderAreaInTheScreensPoints() {
            if (retinaLayout !== "second-retina")
                skip("needs a 2880 x 1800 second screen at scale 2 at (1440, 0)")
            compare(Qt.application.screens[1].virtualX, 1440)
            const bar = create("qrc:/qml/RecordingBar.qml", null)
            bar.recordPixRect = Qt.rect(1440 + 200, 100, 800, 600)
            bar.show()
            bar.showBorder()
            const border = bar.borderWindow
            compare(Qt.rect(border.x, border.y, border.width, border.height), Qt.rect(1440, 0, 1440, 900))
            compare(Qt.rect(border.areaX, border.areaY, border.areaW, border.areaH), Qt.rect(100, 50, 400, 300))
            // The whole display: the area is the whole window, nothing is dimmed.
            bar.recordPixRect = Qt.rect(1440, 0, 2880, 1800)
            bar.showBorder()
            compare(Qt.rect(border.areaX, border.areaY, border.areaW, border.areaH), Qt.rect(0, 0, 1440, 900))
            for (const name of ["dimAbove", "dimBelow", "dimLeft", "dimRight"]) {
                const dim = findChild(border, name)
                verify(dim.width === 0 || dim.height === 0, name)
            }
            bar.hideBorder()
            bar.destroy()
        }
    }

    TestCase {
        name: "SmallScreenCamera"
        when: windowShown

        function test_previewAtAFifthOfTheShorterSideInTheCorner() {
            if (retinaLayout !== "small-screen")
                skip("needs a 1440 x 900 screen whose work area is 1440 x 875")
            const preview = create("qrc:/qml/CameraPreviewWindow.qml", null)
            tryCompare(preview, "visible", true)
            compare(Qt.rect(preview.x, preview.y, preview.width, preview.height), Qt.rect(1265, 700, 175, 175))
            preview.destroy()
        }
    }
}
