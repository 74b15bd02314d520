import QtQuick
import QtTest
import KorvantaEngine 1.0
import KorvantaUtilsUI

// The window gallery over the engine's window list (three other programs show one window each,
// gamma_viewer's without an icon) and the confirmation frame of a chosen window.
Item {
    id: root
    width: 200
    height: 200

    property var gallery: null

    SignalSpy { id: cancelSpy; signalName: "cancelled" }
    SignalSpy { id: selectedSpy; signalName: "windowSelected" }

    function create(url, parentItem) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready)
            throw new Error(component.errorString())
        return component.createObject(parentItem)
    }

    TestCase {
        name: "WindowGallery"
        when: windowShown

        function init() {
            gallery = create("qrc:/qml/SelectRecordWindow.qml", null)
            cancelSpy.target = gallery
            selectedSpy.target = gallery
            cancelSpy.clear()
            selectedSpy.clear()
        }
        function cleanup() {
            gallery.destroy()
            gallery = null
        }

        // Delegates are found through their view, not through the window.
        function tile(processName) {
            return findChild(findChild(gallery, "filterRow"), "processTile_" + processName)
        }
        function grid() {
            return findChild(gallery, "windowGrid")
        }
        function processIndex(name) {
            const model = KorvantaEngine.windowListModel.processListModel
            for (let i = 0; i < model.rowCount(); ++i) {
                if (model.data(model.index(i, 0), Qt.UserRole + 1) === name)
                    return i
            }
            return -1
        }

        function test_filterListsOneProgramAndTheTileListsAllAgain() {
            gallery.showMaximized(null)
            tryVerify(() => processIndex("alpha_viewer") >= 0 && processIndex("beta_viewer") >= 0, 10000)
            const all = grid().count
            verify(all >= 2)
            const alpha = processIndex("alpha_viewer")
            let processTile = null
            tryVerify(() => (processTile = tile("alpha_viewer")) !== null)
            wait(200) // the centred row places its new tiles at the next polish
            mouseClick(processTile)
            tryCompare(KorvantaEngine.windowListModel.processListModel, "selectedProcessName", "alpha_viewer")
            tryCompare(grid(), "count", 1)
            verify(tile("alpha_viewer").selected)
            verify(!findChild(gallery, "allWindowsTile").selected)
            const events = usageEvents.events.filter(e => e.activity === "Select_Application")
            compare(events[events.length - 1].attributes.Application, "alpha_viewer")
            mouseClick(findChild(gallery, "allWindowsTile"))
            tryCompare(grid(), "count", all)
            mouseMove(findChild(grid().contentItem, "thumbnail0"), 50, 50)
            wait(800)
            screenShooter.shoot("gallery")
            verify(findChild(gallery, "allWindowsTile").selected)
        }

        function test_aProgramWithoutAnIconGetsTheGenericGlyph() {
            gallery.showMaximized(null)
            tryVerify(() => processIndex("alpha_viewer") >= 0 && processIndex("gamma_viewer") >= 0, 10000)
            const cases = [["alpha_viewer", Image.Ready, false], ["gamma_viewer", Image.Error, true]]
            for (const [name, status, generic] of cases) {
                let processTile = null
                tryVerify(() => (processTile = tile(name)) !== null)
                tryCompare(findChild(processTile, "processIcon"), "status", status, 5000, name)
                compare(findChild(processTile, "genericProcessIcon").visible, generic, name)
            }
            wait(300)
            screenShooter.shoot("gallery-generic-icon")
        }

        function test_reopeningClearsTheFilter() {
            gallery.showMaximized(null)
            tryVerify(() => processIndex("beta_viewer") >= 0, 10000)
            const all = grid().count
            KorvantaEngine.windowListModel.processListModel.selectProcess(processIndex("beta_viewer"))
            tryCompare(grid(), "count", 1)
            gallery.visible = false
            gallery.showMaximized(null)
            compare(KorvantaEngine.windowListModel.processListModel.selectedProcessName, "")
            tryCompare(grid(), "count", all)
            compare(gallery.selectedWindowIndex, -1)
        }

        function test_aClickOnAThumbnailChoosesThatWindow() {
            gallery.showMaximized(null)
            tryVerify(() => processIndex("alpha_viewer") >= 0, 10000)
            KorvantaEngine.windowListModel.processListModel.selectProcess(processIndex("alpha_viewer"))
            tryCompare(grid(), "count", 1)
            let thumb = null
            tryVerify(() => (thumb = findChild(grid().contentItem, "thumbnail0")) !== null)
            wait(200)
            mouseClick(thumb)
            compare(selectedSpy.count, 1)
            const rect = selectedSpy.signalArguments[0][0]
            compare(rect.width, 320)
            compare(rect.height, 200)
            compare(selectedSpy.signalArguments[0][1], 1)
            compare(selectedSpy.signalArguments[0][2].windowName, "alpha window")
            compare(gallery.selectedWindowIndex, 0)
        }

        function test_narrowerThanOneCellGivesOneColumnWithoutMargin() {
            gallery.showMaximized(null)
            grid().width = 300
            compare(grid().columns, 1)
            compare(grid().leftMargin, 0)
            grid().width = 1000
            compare(grid().columns, 2)
            compare(grid().leftMargin, (1000 - 788) / 2)
        }

        function test_escapeActsOnlyWhileVisible() {
            gallery.showMaximized(null)
            gallery.requestActivate()
            tryVerify(() => gallery.active, 3000)
            keyClick(Qt.Key_Escape)
            compare(cancelSpy.count, 1)
            gallery.visible = false
            keyClick(Qt.Key_Escape)
            compare(cancelSpy.count, 1)
        }
    }

    TestCase {
        name: "ConfirmationFrame"
        when: windowShown

        function test_frameIsTenLargerAndShowsThePixelSize() {
            const frame = create("qrc:/qml/PickingHolder/BorderWindow.qml", null)
            frame.setGeometry(Qt.rect(2100, 200, 720, 450))
            compare(Qt.rect(frame.x, frame.y, frame.width, frame.height), Qt.rect(2095, 195, 730, 460))
            frame.setGeometry(Qt.rect(2000, 100, 100, 100), 3)
            compare(Qt.rect(frame.x, frame.y, frame.width, frame.height), Qt.rect(1992, 92, 116, 116))
            frame.setGeometry(2100, 200, 720, 450) // the window's own form
            compare(Qt.rect(frame.x, frame.y, frame.width, frame.height), Qt.rect(2095, 195, 730, 460))
            // A 1440 x 900 window in points, sized in pixels as the recorder's root converts it.
            const sizes = [[0, "Editor\n2880 x 1800"], [1, "Editor\n1440 x 900"]]
            for (const [index, text] of sizes) {
                const screen = Qt.application.screens[index]
                const pixels = OkuUtilsFunc.logicalToPixel(Qt.rect(screen.virtualX, screen.virtualY, 1440, 900), screen)
                frame.setWindowDetail({ "windowName": "Editor", "windowIcon": "" }, Qt.size(pixels.width, pixels.height))
                compare(findChild(frame, "detailText").text, text, "screen " + index)
            }
            frame.setWindowDetail({ "windowName": "Editor", "windowIcon": "" }, Qt.size(2880, 1800))
            verify(!findChild(frame, "windowIcon").visible)
            wait(300)
            screenShooter.shoot("confirmation-frame")
            const spy = Qt.createQmlObject('import QtTest; SignalSpy { signalName: "startRecording" }', root)
            spy.target = frame
            usageEvents.clear()
            mouseClick(findChild(frame, "startButton"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0].windowName, "Editor")
            compare(usageEvents.events[0].source, "Window")
            mouseClick(findChild(frame, "cancelButton"))
            verify(!frame.visible)
            compare(usageEvents.events[2].activity, "Click_CancelRecording")
            frame.destroy()
            spy.destroy()
        }
    }
}
