import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEditor 1.0

// The editor's main window over a real project: frame, saves after undo-history changes, the
// save error, the name field, keys, the history reload and the reduced-resolution notice.
Item {
    id: root
    width: 10
    height: 10

    TestCase {
        id: testCase
        name: "EditMain"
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

        // Windows declared inside the main window (the message boxes) sit in a data list.
        function findWindowObject(w, objectName) {
            for (const list of [w.contentItem.data, w.data]) {
                for (let i = 0; i < list.length; ++i) {
                    if (list[i] && list[i].objectName === objectName)
                        return list[i]
                }
            }
            return null
        }

        function key(k, modifiers) {
            fixture.keyClick(window, k, modifiers || 0)
        }

        function standardKey(k) {
            fixture.standardKey(window, k)
        }

        // kind: "new" (a small made project), "large" (a canvas above 1080p), "recorded" (by
        // the recording engine) or "failed" (the open failed).
        function openWindow(kind) {
            if (kind === "failed")
                fixture.failOpen()
            else if (kind === "recorded")
                verify(fixture.openRecordedProject(), "recorded project opened")
            else
                verify(fixture.openNewProject(kind === "large"), "project opened")
            const component = Qt.createComponent("qrc:/qml/EditMain.qml")
            compare(component.status, Component.Ready, component.errorString())
            fixture.forgetShownWindows()
            window = component.createObject(null)
            verify(window)
            tryCompare(window, "visibility", Window.Maximized, 5000)
            window.requestActivate()
            tryCompare(window, "active", true, 5000)
            waitForRendering(window.contentItem)
            return window
        }

        function cleanup() {
            if (window) {
                if (!KorvantaEditor.pause)
                    KorvantaEditor.togglePause()
                window.destroy()
                window = null
                wait(50)
            }
        }

        function settle() {
            // Saves run once control is back in the event loop.
            wait(50)
        }

        function test_mainWindowIsCentredWhenFirstShown() {
            // Until its first frame a window shows what lay beneath where it was mapped: shown
            // at the default place, the editor came up showing the other monitor's picture.
            const w = openWindow("new")
            const shown = fixture.firstShownGeometry(w)
            compare(shown.width, 1192)
            compare(shown.height, 718)
            compare(shown.x, w.screen.virtualX + (w.screen.width - 1192) / 2)
            compare(shown.y, w.screen.virtualY + (w.screen.height - 718) / 2)
        }

        function test_failedOpenShowsOnlyTheErrorBox() {
            const w = openWindow("failed")
            const box = findWindowObject(w, "openProjectErrorDialog")
            verify(box)
            tryCompare(box, "visible", true)
            grabImage(box.contentItem).save(fixture.screenshotPath("editor-open-error"))
            box.close()
            w.requestActivate()
            tryCompare(w, "active", true, 5000)
            const rightPanel = findChild(w.contentItem, "rightPanel")
            verify(rightPanel)
            verify(!rightPanel.active)
            verify(rightPanel.item === null)
            verify(KorvantaEditor.pause)
            key(Qt.Key_Space)
            verify(KorvantaEditor.pause, "nothing to play")
            compare(fixture.saves(), 0)
        }

        function test_previewShowsTheRecordingAndSpacePlays() {
            const w = openWindow("recorded")
            const output = findChild(w.contentItem, "previewOutput")
            verify(output)
            // The red window covered the middle third of the recorded display each way: points
            // inside it are red, points around it are not.
            const inside = [[0.4, 0.4], [0.6, 0.4], [0.4, 0.6], [0.6, 0.6], [0.5, 0.5]]
            const around = [[0.2, 0.5], [0.8, 0.5], [0.5, 0.2], [0.5, 0.8]]
            function red(image, point) {
                const at = output.mapToItem(w.contentItem, output.width * point[0], output.height * point[1])
                const p = image.pixel(at.x, at.y)
                return p.r > 0.7 && p.g < 0.3 && p.b < 0.3
            }
            tryVerify(function() {
                const image = grabImage(w.contentItem)
                return inside.every(point => red(image, point)) && !around.some(point => red(image, point))
            }, 15000, "the recorded red window at its place in the preview")
            grabImage(w.contentItem).save(fixture.screenshotPath("editor-main-maximised"))
            verify(KorvantaEditor.pause)
            const timeline = findChild(w.contentItem, "timelinePanel")
            key(Qt.Key_Space)
            verify(!KorvantaEditor.pause)
            tryVerify(function() { return timeline.currentPosition > 200 }, 10000, "playing")
            key(Qt.Key_Space)
            verify(KorvantaEditor.pause)
        }

        function test_spacePlaysTheSoundToTheSink() {
            openWindow("new")
            verify(fixture.listenToSink())
            wait(1500)
            const quiet = fixture.heardPeak()
            verify(quiet >= 0 && quiet < 0.02, "paused: silence, heard " + quiet)
            verify(fixture.listenToSink())
            key(Qt.Key_Space)
            verify(!KorvantaEditor.pause)
            // The project's clicks of the system sound and the microphone fall in its first 2 s.
            wait(2500)
            key(Qt.Key_Space)
            const heard = fixture.heardPeak()
            verify(heard > 0.05, "playing: the clicks reach the sink's monitor, heard " + heard)
        }

        function test_opensMaximisedAndRestoresFramed() {
            const w = openWindow("new")
            compare(w.framed, false)
            compare(w.frameMargin, 0)
            const rightPanel = findChild(w.contentItem, "rightPanel")
            verify(rightPanel.active)
            verify(rightPanel.item !== null)
            compare(rightPanel.width, 360)
            const buttons = findChild(w.contentItem, "windowButtons")
            verify(!findChild(buttons, "maximizeButton").visible)
            mouseClick(findChild(buttons, "restoreButton"))
            tryCompare(w, "visibility", Window.Windowed, 5000)
            tryCompare(w, "width", 1192)
            tryCompare(w, "height", 718)
            compare(w.framed, true)
            compare(w.frameMargin, 16)
            verify(findChild(w.contentItem.parent, "windowShadow").visible)
            waitForRendering(w.contentItem)
            grabImage(w.contentItem.parent).save(fixture.screenshotPath("editor-main-framed"))
            verify(!findChild(buttons, "restoreButton").visible)
            mouseClick(findChild(buttons, "maximizeButton"))
            tryCompare(w, "visibility", Window.Maximized, 5000)
            tryCompare(w, "frameMargin", 0)
        }

        function test_everyUndoHistoryChangeSaves() {
            const w = openWindow("new")
            settle()
            const base = fixture.saves()
            const meta = w.globalEditMetadata
            for (let i = 1; i <= 3; ++i) {
                const old = meta.padding
                meta.padding = old + 5
                UndoManager.pushPropertyChange(meta, "padding", old, meta.padding)
            }
            settle()
            compare(fixture.saves(), base + 3)

            // A macro of several changes is one change of the history: one save.
            UndoManager.beginMacro("two")
            for (let j = 0; j < 2; ++j) {
                const old = meta.padding
                meta.padding = old + 1
                UndoManager.pushPropertyChange(meta, "padding", old, meta.padding)
            }
            UndoManager.endMacro()
            settle()
            compare(fixture.saves(), base + 4)

            standardKey(StandardKey.Undo)
            settle()
            compare(fixture.saves(), base + 5)
            compare(meta.padding, 15)
            standardKey(StandardKey.Redo)
            settle()
            compare(fixture.saves(), base + 6)
            compare(meta.padding, 17)
        }

        function test_failedSaveIsShownOnceUntilASaveSucceeds() {
            const w = openWindow("new")
            settle()
            const box = findWindowObject(w, "saveErrorDialog")
            verify(box)
            const meta = w.globalEditMetadata
            function change() {
                const old = meta.padding
                meta.padding = old + 1
                UndoManager.pushPropertyChange(meta, "padding", old, meta.padding)
                settle()
            }
            verify(fixture.hideProjectFolder(true))
            change()
            tryCompare(box, "visible", true)
            // The whole text and the OK button lie inside the box once it is laid out.
            const ok = findChild(box.contentItem, "yesButton")
            tryVerify(function() {
                const bottom = ok.mapToItem(box.contentItem, 0, ok.height).y
                return ok.visible && bottom <= box.height - box.margins - 10
            }, 3000, "OK inside the box")
            waitForRendering(box.contentItem)
            grabImage(box.contentItem).save(fixture.screenshotPath("editor-save-error"))
            box.close()
            change()
            verify(!box.visible, "shown once")
            verify(fixture.hideProjectFolder(false))
            change()
            verify(!box.visible)
            verify(fixture.hideProjectFolder(true))
            change()
            tryCompare(box, "visible", true)
            box.close()
            verify(fixture.hideProjectFolder(false))
        }

        function test_nameFieldTakesTheKeysWhileEditing() {
            const w = openWindow("new")
            settle()
            const meta = w.globalEditMetadata
            const old = meta.padding
            meta.padding = 9
            UndoManager.pushPropertyChange(meta, "padding", old, 9)
            settle()
            const area = findChild(w.contentItem, "nameArea")
            const input = findChild(w.contentItem, "nameInput")
            mouseClick(area)
            verify(area.editing)
            verify(input.activeFocus)
            const index = UndoManager.index
            const paused = KorvantaEditor.pause
            key(Qt.Key_End)
            key(Qt.Key_Space)
            compare(KorvantaEditor.pause, paused, "Space types")
            compare(input.text, "Demo ")
            standardKey(StandardKey.Undo)
            compare(UndoManager.index, index, "undo went to the field")
            compare(meta.padding, 9)
            grabImage(w.contentItem).save(fixture.screenshotPath("editor-name-editing"))
            key(Qt.Key_Escape)
            verify(!area.editing)
            compare(meta.projectName, "Demo")
        }

        function test_renameSavesAndIsNotUndoable() {
            const w = openWindow("new")
            settle()
            const meta = w.globalEditMetadata
            const area = findChild(w.contentItem, "nameArea")
            const input = findChild(w.contentItem, "nameInput")
            const count = UndoManager.count
            const notifications = recordClient.notifications

            // Only blanks around the same name: nothing committed.
            mouseClick(area)
            input.text = "  Demo  "
            key(Qt.Key_Return)
            verify(!area.editing)
            compare(recordClient.notifications, notifications)

            // Escape puts the stored name back; the next edit starts from it.
            mouseClick(area)
            input.text = "Discarded"
            key(Qt.Key_Escape)
            compare(meta.projectName, "Demo")
            mouseClick(area)
            compare(input.text, "Demo")

            // At most 255 characters.
            input.selectAll()
            input.insert(0, "x".repeat(300))
            compare(input.text.length, 255)
            input.text = "  Renamed project "
            key(Qt.Key_Return)
            compare(meta.projectName, "Renamed project")
            compare(fixture.savedProjectName(), "Renamed project")
            compare(fixture.historyName(), "Renamed project")
            compare(recordClient.notifications, notifications + 1)
            compare(UndoManager.count, count)
            standardKey(StandardKey.Undo)
            compare(meta.projectName, "Renamed project")
        }

        function test_failedRenameKeepsTheStoredName() {
            const w = openWindow("new")
            settle()
            const meta = w.globalEditMetadata
            const box = findWindowObject(w, "saveErrorDialog")
            const notifications = recordClient.notifications
            verify(fixture.hideProjectFolder(true))
            mouseClick(findChild(w.contentItem, "nameArea"))
            findChild(w.contentItem, "nameInput").text = "Never saved"
            key(Qt.Key_Return)
            tryCompare(box, "visible", true)
            compare(meta.projectName, "Demo")
            compare(fixture.historyName(), "Demo")
            compare(recordClient.notifications, notifications, "nothing announced")
            box.close()
            verify(fixture.hideProjectFolder(false))
            compare(fixture.savedProjectName(), "Demo")
        }

        function test_removedHistoryEntryIsAnnounced() {
            openWindow("new")
            const notifications = recordClient.notifications
            KorvantaEditor.historyListModel().historyRemoved(fixture.projectPath())
            compare(recordClient.notifications, notifications + 1)
        }

        function test_historyListReloadsOnlyWhileOpen() {
            const w = openWindow("new")
            const history = KorvantaEditor.historyListModel()
            const spy = Qt.createQmlObject('import QtTest; SignalSpy { signalName: "modelReset" }', testCase)
            spy.target = history
            recordClient.historyListChanged()
            compare(spy.count, 1)
            KorvantaEditor.closeProject()
            recordClient.historyListChanged()
            compare(spy.count, 1)
            spy.destroy()
        }

        function test_pauseForDialogNeverResumes() {
            const w = openWindow("new")
            verify(KorvantaEditor.pause)
            w.pauseVideoForDialog()
            verify(KorvantaEditor.pause, "a paused preview stays paused")
            KorvantaEditor.togglePause()
            verify(!KorvantaEditor.pause)
            w.pauseVideoForDialog()
            verify(KorvantaEditor.pause)
        }

        function test_historyWindowOpensPausedAndStaysPaused() {
            const w = openWindow("new")
            KorvantaEditor.togglePause()
            verify(!KorvantaEditor.pause)
            const history = findChild(w.contentItem, "historyButton")
            mouseClick(history)
            const top = findChild(w.contentItem, "nameArea").parent.parent
            tryVerify(function() { return top.historyWindow !== null && top.historyWindow.visible }, 5000)
            verify(KorvantaEditor.pause, "paused for the window")
            top.historyWindow.close()
            wait(200)
            verify(KorvantaEditor.pause, "closing it does not resume")
            top.historyWindow.destroy()
        }

        function test_headerEntriesMenu() {
            const w = openWindow("new")
            KorvantaEditor.togglePause()
            verify(!KorvantaEditor.pause)
            const button = findChild(w.contentItem, "entriesButton")
            mouseClick(button)
            const systemMenu = findWindowObject(w, "systemMenu")
            verify(systemMenu)
            const menu = systemMenu.entriesMenu
            tryCompare(menu, "visible", true, 2000)
            waitForRendering(menu.contentItem)
            // At the screen's right edge the menu ends at its button's right edge.
            verify(menu.x >= w.screen.virtualX && menu.x + menu.width <= w.screen.virtualX + w.screen.width)
            compare(menu.isAlignLeft, false)
            wait(300)
            fixture.grabScreen("editor-entries-menu")
            mouseClick(findChild(menu.contentItem, "aboutEntry"))
            tryCompare(menu, "visible", false, 2000)
            verify(KorvantaEditor.pause, "the window from the menu pauses the preview")
            verify(systemMenu.aboutWindow && systemMenu.aboutWindow.visible)
            systemMenu.aboutWindow.close()
        }

        function test_headerDoubleClickDoesNothing() {
            const w = openWindow("new")
            const header = findChild(w.contentItem, "windowButtons").parent.parent
            mouseDoubleClickSequence(header, header.width / 2, header.height / 2)
            wait(200)
            compare(w.visibility, Window.Maximized)
        }

        function test_reducedResolutionNotice() {
            const w = openWindow("large")
            const notice = findChild(w.contentItem, "reducedNotice")
            // The test X server draws with Mesa's software rasteriser, which previews a canvas
            // above 1080p reduced.
            verify(KorvantaEditor.previewResolutionReduced, "the preview reports its reduction")
            tryCompare(notice, "visible", true)
            waitForRendering(w.contentItem)
            grabImage(w.contentItem).save(fixture.screenshotPath("editor-reduced-notice"))
            mouseClick(findChild(notice, "noticeCloseButton"))
            verify(!notice.visible)
            wait(300)
            verify(!notice.visible, "closed until a new report")
            // Closing the project reports no reduction; the next large project a new one.
            KorvantaEditor.closeProject()
            verify(!notice.visible)
            verify(fixture.openNewProject(true))
            tryCompare(notice, "visible", true, 5000)
        }
    }
}
