import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEditor 1.0

// The export dialog from the main window's export button over real projects: the options
// from the settings, the estimate, the progress texts, a real export decoded with ffprobe, the
// unique name, "Open folder", cancel before the start and a project that cannot be loaded.
Item {
    id: root
    width: 10
    height: 10

    TestCase {
        id: testCase
        name: "ExportDialog"
        when: windowShown

        property var window: null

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

        function openWindow(kind) {
            if (kind === "sized")
                verify(fixture.openSizedProject(10000, 1920, 1080), "project opened")
            else
                verify(fixture.openNewProject(false), "project opened")
            const component = Qt.createComponent("qrc:/qml/EditMain.qml")
            compare(component.status, Component.Ready, component.errorString())
            window = component.createObject(null)
            verify(window)
            tryCompare(window, "visibility", Window.Maximized, 5000)
            waitForRendering(window.contentItem)
            return window
        }

        // The dialog as a person opens it: the top bar's export button.
        function openDialog() {
            const button = findChild(window.contentItem, "exportButton")
            verify(button)
            mouseClick(button)
            let bar = button
            while (bar && bar.exportDialog === undefined)
                bar = bar.parent
            verify(bar && bar.exportDialog, "the dialog was made")
            const dialog = bar.exportDialog
            tryCompare(dialog, "visible", true, 3000)
            tryCompare(dialog.panel, "opened", true, 3000)
            return dialog
        }

        function click(dialog, name) {
            const item = findChild(dialog.panel.contentItem, name)
            verify(item, name)
            verify(item.visible, name + " shown")
            mouseClick(item)
        }

        function setOptions(format, resolution, frameRate, quality) {
            gOkuSettings.exportFormat = format
            gOkuSettings.exportResolution = resolution
            gOkuSettings.exportFrameRate = frameRate
            gOkuSettings.exportQuality = quality
        }

        function cleanup() {
            if (window) {
                window.destroy()
                window = null
                wait(50)
            }
        }

        function test_options_and_estimate() {
            setOptions(0, 3, 2, 1)
            openWindow("sized")
            let dialog = openDialog()
            compare(dialog.exportStatus, 0)
            compare(dialog.panel.width, 700)
            compare(dialog.panel.height, 536)
            compare(dialog.nameField.text, "Demo")
            const shown = ["formatBox", "resolutionBox", "frameRateBox", "qualityBox"]
                .map(name => findChild(dialog.panel.contentItem, name).shownText)
            compare(shown, ["MP4", "1080P", "30FPS", "High"])
            fixture.grabScreen("export-dialog-preparing")

            // 10 s of 1920 x 1080 at Original, 60 fps, High.
            const quality = findChild(dialog.panel.contentItem, "qualityBox")
            const resolution = findChild(dialog.panel.contentItem, "resolutionBox")
            const frameRate = findChild(dialog.panel.contentItem, "frameRateBox")
            for (const box of [resolution, frameRate]) {
                box.menu.setSelIndex(0)
                box.menu.itemClicked(0)
            }
            compare(gOkuSettings.exportResolution, 0, "stored at once")
            compare(gOkuSettings.exportFrameRate, 0)
            compare(quality.shownText, "High")
            compare(dialog.estimateText, "Estimated size: 12.7 MB")

            // A click on a box opens its menu just below it; a row closes it with the choice.
            mouseClick(findChild(resolution, "selectedText").parent)
            tryCompare(resolution.menu, "opened", true, 2000)
            wait(300)
            compare(resolution.menu.y, 36)
            compare(resolution.menu.width, resolution.width)
            fixture.grabScreen("export-dialog-menu")
            const rows = findChild(resolution.menu.contentItem, "rows")
            mouseClick(rows.itemAtIndex(4))
            tryCompare(resolution.menu, "visible", false, 2000)
            compare(resolution.shownText, "720P")
            compare(gOkuSettings.exportResolution, 4)

            // Progress as the controller reports it.
            dialog.exportStatus = 1
            dialog.progressListening = true
            dialog.controller.updateProgress(45.7)
            compare(dialog.exportProgress, 45)
            compare(findChild(dialog.panel.contentItem, "percentText").text, "45%")
            compare(findChild(dialog.panel.contentItem, "progressFill").width, 180)
            compare(dialog.panel.width, 500)
            compare(dialog.panel.height, 280)
            wait(300)
            waitForRendering(dialog.contentItem)
            fixture.grabScreen("export-dialog-progress")
            dialog.cancelExport()

            // Nothing loaded: 0 B.
            dialog.close()
            dialog.estimateListening = true
            dialog.controller.exportFileSizeEstimateChanged()
            compare(dialog.estimateText, "Estimated size: 0 B")
            dialog.estimateListening = false
        }

        function test_export_twice_and_reveal() {
            setOptions(0, 4, 2, 3)
            openWindow("new")
            let dialog = openDialog()
            dialog.outputFolder = fixture.outputFolder()
            click(dialog, "exportButton")
            compare(dialog.exportStatus, 1)
            tryCompare(dialog, "exportStatus", 3, 60000)
            wait(300)
            waitForRendering(dialog.contentItem)
            fixture.grabScreen("export-dialog-success")
            const first = dialog.exportFilePath
            compare(first, fixture.outputFolder() + "/Demo.mp4")
            const media = fixture.probe(first)
            verify(media.ok)
            compare(media.videoCodec, "h264")
            compare(media.audioCodec, "aac")
            // 640 x 360 at 720P: the short edge becomes 720.
            compare(media.width, 1280)
            compare(media.height, 720)
            fuzzyCompare(media.duration, 3.0, 0.1)

            // Reopened: the preparing page again, the folder picked before kept.
            dialog.close()
            dialog = openDialog()
            compare(dialog.exportStatus, 0)
            compare(dialog.outputFolder, fixture.outputFolder())
            click(dialog, "exportButton")
            tryCompare(dialog, "exportStatus", 3, 60000)
            compare(dialog.exportFilePath, fixture.outputFolder() + "/Demo(1).mp4")
            compare(fixture.outputFiles(), ["Demo(1).mp4", "Demo.mp4"])
            click(dialog, "resultButton")
            tryVerify(() => fixture.openedPaths().length > 0, 5000)
            verify(fixture.openedPaths()[0] === fixture.outputFolder()
                   || fixture.openedPaths()[0] === dialog.exportFilePath, fixture.openedPaths()[0])
            tryCompare(dialog, "visible", false, 2000)
        }

        function test_cancel_before_the_start() {
            setOptions(0, 4, 6, 3)
            openWindow("new")
            const dialog = openDialog()
            dialog.outputFolder = fixture.outputFolder()
            click(dialog, "exportButton")
            compare(dialog.exportStatus, 1)
            verify(dialog.exportTimer.running)
            wait(100)
            click(dialog, "cancelButton")
            compare(dialog.exportStatus, 0)
            wait(1500)
            compare(dialog.exportStatus, 0, "no export ran")
            compare(fixture.outputFiles(), [])
        }

        function test_unloadable_project_fails_and_retry_exports() {
            setOptions(0, 4, 6, 3)
            openWindow("new")
            verify(fixture.hideProjectFolder(true))
            const dialog = openDialog()
            compare(dialog.nameField.text, "", "no project, no name")
            dialog.nameField.text = "Demo"
            dialog.outputFolder = fixture.outputFolder()
            click(dialog, "exportButton")
            tryCompare(dialog, "exportStatus", 2, 2000)
            compare(findChild(dialog.panel.contentItem, "resultButton").text, "Retry")
            wait(300)
            waitForRendering(dialog.contentItem)
            fixture.grabScreen("export-dialog-failed")

            verify(fixture.hideProjectFolder(false))
            click(dialog, "resultButton")
            tryCompare(dialog, "exportStatus", 3, 60000)
            compare(fixture.outputFiles(), ["Demo.mp4"])
            verify(fixture.probe(dialog.exportFilePath).ok)
            dialog.close()
        }
    }
}
