import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEditor 1.0

// The crop dialog from the centre tool bar over real projects: the fitted area, the rectangle
// from the project's crop, ratios, typed sizes, grips and one undo step for "Apply".
Item {
    id: root
    width: 10
    height: 10

    TestCase {
        id: testCase
        name: "CropDialog"
        when: windowShown

        property var window: null
        property var openedDialog: null

        function findChild(item, objectName) {
            if (!item)
                return null
            if (item.objectName === objectName)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findChild(children[i], objectName)
                if (found)
                    return found
            }
            return null
        }

        function openDialog(w, h) {
            verify(fixture.openSizedProject(1000, w, h), "project opened")
            const component = Qt.createComponent("qrc:/qml/EditMain.qml")
            compare(component.status, Component.Ready, component.errorString())
            window = component.createObject(null)
            verify(window)
            tryCompare(window, "visibility", Window.Maximized, 5000)
            waitForRendering(window.contentItem)
            const made = Qt.createComponent("qrc:/qml/Popup/CropVideoDialog.qml")
            compare(made.status, Component.Ready, made.errorString())
            const button = findChild(window.contentItem, "cropButton")
            verify(button)
            mouseClick(button)
            let bar = button
            while (bar && bar.cropDialog === undefined)
                bar = bar.parent
            verify(bar && bar.cropDialog, "the dialog was made")
            const dialog = bar.cropDialog
            tryCompare(dialog.panel, "opened", true, 3000)
            openedDialog = dialog
            return dialog
        }

        // Closed as its own buttons close it: hidden once no grab of the still is pending.
        function closeDialog(dialog) {
            dialog.finish()
            tryCompare(dialog, "visible", false, 3000)
            verify(!dialog.grabPending)
        }

        function rectOf(dialog) {
            const r = dialog.cropRectImage
            return [r.x, r.y, r.width, r.height]
        }

        function cleanup() {
            // The editor's window takes the dialog with it, and a grab still pending then is
            // never given back.
            if (openedDialog && openedDialog.visible)
                closeDialog(openedDialog)
            openedDialog = null
            if (window) {
                window.destroy()
                window = null
                wait(50)
            }
        }

        function test_area_rectangle_and_apply() {
            let dialog = openDialog(1920, 1080)
            compare([dialog.cropArea.width, dialog.cropArea.height], [768, 432])
            closeDialog(dialog)
            // A project crop of (100, 50, 1280, 720).
            window.globalEditMetadata.cropRect = Qt.rect(100, 50, 1280, 720)
            dialog.openDialog()
            tryCompare(dialog.panel, "opened", true, 3000)
            compare(rectOf(dialog), [40, 20, 512, 288])
            compare(dialog.widthField.input.text, "1280")
            compare(dialog.heightField.input.text, "720")
            tryVerify(() => dialog.screenshotImage !== "", 3000)
            waitForRendering(dialog.contentItem)
            fixture.grabScreen("crop-dialog")
            const saves = fixture.saves()
            mouseClick(findChild(dialog.panel.contentItem, "applyButton"))
            tryCompare(dialog, "visible", false, 2000)
            wait(200)
            compare(fixture.saves(), saves, "nothing recorded")

            // A typed width below the least is raised on leaving; one over the source is the
            // full width at x 0.
            dialog.openDialog()
            tryCompare(dialog.panel, "opened", true, 3000)
            const input = dialog.widthField.input
            input.forceActiveFocus()
            input.text = "150"
            mouseClick(findChild(dialog.panel.contentItem, "showBg"), 2, 2)
            compare(dialog.widthField.input.text, "200")
            input.forceActiveFocus()
            input.text = "5000"
            dialog.heightField.input.forceActiveFocus()
            compare(rectOf(dialog)[0], 0)
            compare(rectOf(dialog)[2], 768)
            compare(dialog.widthField.input.text, "1920")

            // Grips: the left edge stops at the border with the right edge kept, and 100
            // area pixels before the right edge.
            dialog.cropRectImage.x = 40
            dialog.cropRectImage.width = 512
            dialog.dragGrip(7, 500, 0)
            compare(rectOf(dialog)[0], 0)
            compare(rectOf(dialog)[2], 552)
            dialog.dragGrip(7, -2000, 0)
            compare(rectOf(dialog)[0], 452)
            compare(rectOf(dialog)[2], 100)
            // Widening at the right border moves the rectangle left.
            dialog.cropRectImage.x = 768 - 300
            dialog.cropRectImage.width = 300
            dialog.typedSize(true, "1000", false)
            compare(rectOf(dialog)[0] + rectOf(dialog)[2], 768)
            compare(rectOf(dialog)[2], 400)

            // "Apply" after a change: one undo step that saves.
            const steps = UndoManager.count
            const savesBefore = fixture.saves()
            mouseClick(findChild(dialog.panel.contentItem, "applyButton"))
            tryCompare(dialog, "visible", false, 2000)
            const changed = window.globalEditMetadata.cropRect
            compare([changed.x, changed.width], [920, 1000])
            compare(UndoManager.count, steps + 1, "one undo step")
            tryVerify(() => fixture.saves() > savesBefore, 2000, "saved")
            UndoManager.undo()
            const undone = window.globalEditMetadata.cropRect
            compare([undone.x, undone.y, undone.width, undone.height], [100, 50, 1280, 720])
        }

        // The still of the play head's picture (a time code that reads otherwise upside down)
        // is shown upright and kept in this user's cache folder, made on a fresh profile.
        function test_still_upright_in_cache() {
            let dialog = openDialog(1920, 1080)
            closeDialog(dialog)
            const timeline = findChild(window.contentItem, "timelinePanel")
            KorvantaEditor.seekToFrameByMs(700)
            tryCompare(timeline, "currentPosition", 700, 5000)
            const still = fixture.freshCropStillPath()
            dialog.openDialog()
            tryCompare(dialog.panel, "opened", true, 3000)
            tryVerify(() => fixture.fileExists(still), 5000, "the still is saved in the cache folder")
            tryVerify(() => fixture.pictureTimes(still).upright === 700, 5000, "the saved still is upright")
            verify(fixture.pictureTimes(still).flipped !== 700, "the picture reads otherwise upside down")
            tryVerify(() => fixture.shownTimes(dialog.cropRectImage).upright === 700, 5000, "shown upright")
            fixture.grabScreen("crop-dialog-still")
            closeDialog(dialog)
        }

        function test_ratios_and_portrait() {
            let dialog = openDialog(1440, 1080)
            compare([dialog.cropArea.width, dialog.cropArea.height], [576, 432])
            mouseClick(findChild(dialog.panel.contentItem, "ratio 16:9"))
            compare(rectOf(dialog), [0, 54, 576, 324])
            closeDialog(dialog)
            cleanup()
            dialog = openDialog(1080, 1920)
            compare([dialog.cropArea.width, dialog.cropArea.height], [243, 432])
            closeDialog(dialog)
        }

        // Closing waits for every pending grab of the still (one whose window goes first is never
        // given back), and each comes back.
        function test_closeWaitsForPendingGrabs() {
            const dialog = openDialog(1920, 1080)
            tryVerify(() => dialog.screenshotImage !== "", 3000, "the first still")
            let stills = 0
            const counted = () => ++stills
            dialog.screenshotImageChanged.connect(counted)
            dialog.screenshotTimer.triggered()
            dialog.screenshotTimer.triggered()
            compare(dialog.pendingGrabs, 2)
            dialog.finish()
            verify(dialog.visible, "held open while a grab is pending")
            tryCompare(dialog, "visible", false, 3000)
            compare(dialog.pendingGrabs, 0)
            compare(stills, 2, "both grabs came back")
            dialog.screenshotImageChanged.disconnect(counted)
        }
    }
}
