import QtQuick
import QtTest
import korvanta_core
import KorvantaUtilsUI 1.0

// The history window over a history list of real project files; the editor it starts is the
// recording stand-in beside the test programs.
Item {
    id: top
    width: 200
    height: 100

    property var missing: []

    Component {
        id: historyModel
        HistoryListModel {}
    }
    Component {
        id: historyWindow
        HistoryProjectWindow {
            checkProjectResourcesExist: path => top.missing.indexOf(path) < 0
        }
    }

    TestCase {
        id: test
        name: "HistoryProjectWindow"
        when: windowShown

        property var model: null
        property var window: null
        property string projects: testHost.tempPath("projects")
        property string editorRecord: testHost.tempPath("editor-arguments.txt")

        // A project "<id>.korvanta" with its assets, started at the given minute of a day.
        function makeProject(id, name, minute, thumbnail) {
            const path = projects + "/" + id + ".korvanta"
            const project = { version: "1.0", sessionId: id, projectName: name,
                              startTime: "2026-03-01T10:" + String(minute).padStart(2, "0") + ":00Z" }
            if (thumbnail) {
                project.thumbnailPath = projects + "/assets/" + id + "/thumbnail.png"
                verify(testHost.writeImage(project.thumbnailPath, 160, 90, "#3B76FF"))
            }
            verify(testHost.writeFile(projects + "/assets/" + id + "/video.mp4", "mp4"))
            verify(testHost.writeFile(path, JSON.stringify(project)))
            return path
        }
        function open() {
            window = historyWindow.createObject(null, { historyListModel: model })
            window.showWindowCenter(null)
            verify(waitForRendering(window.contentItem))
            return window
        }
        function rows() {
            const list = findChild(window.contentItem, "list")
            list.forceLayout()
            const found = []
            for (let i = 0; i < list.count; ++i)
                found.push(list.itemAtIndex(i))
            return found
        }
        function rowOf(path) {
            return rows().find(row => row.filePath === path)
        }
        function confirmBox() {
            return findIn(window, "confirmBox")
        }
        // Also pop-ups and windows, which are no visual children.
        function findIn(object, name) {
            if (!object)
                return null
            if (object.objectName === name)
                return object
            const lists = [object.data, object.contentItem ? [object.contentItem] : null]
            for (const list of lists) {
                if (!list)
                    continue
                for (let i = 0; i < list.length; ++i) {
                    const found = findIn(list[i], name)
                    if (found)
                        return found
                }
            }
            return null
        }
        function editorArguments() {
            const text = testHost.readFile(editorRecord)
            return text === "" ? [] : text.split("\n--end--\n").filter(t => t !== "").map(t => t.split("\n"))
        }

        function initTestCase() {
            testHost.setEnvironment("KORVANTA_FAKE_EDITOR_RECORD", editorRecord)
            testHost.setEnvironment("KORVANTA_FAKE_EDITOR_MS", "300")
            testHost.recordOpenedUrls(["file"])
        }
        function init() {
            testHost.removePath(projects)
            testHost.removePath(editorRecord)
            testHost.removePath(testHost.tempPath("history"))
            testHost.clearOpenedUrls()
            gKorvantaInfoEvent.clear()
            top.missing = []
            model = historyModel.createObject(top, { storagePath: testHost.tempPath("history") })
            model.clear()
        }
        function cleanup() {
            testHost.stopStarted()
            if (window)
                window.destroy()
            window = null
            model.destroy()
        }

        function test_opening_starts_the_editor_and_closes_data() {
            return [ { tag: "click on the row", part: "rowArea" }, { tag: "Edit Project", part: "editButton" } ]
        }
        function test_opening_starts_the_editor_and_closes(data) {
            // A project of its own for each row: the editor of the row before may still hold its
            // project for a moment, and a second editor for it is rightly not started.
            const path = makeProject("first-" + data.part, "First recording", 1, true)
            verify(model.addHistory(path))
            open()
            const row = rowOf(path)
            verify(row)
            mouseClick(findChild(row, data.part), 5, 5)
            tryVerify(() => editorArguments().length === 1, 5000)
            compare(editorArguments()[0], ["--project", path, "--server", "local:recordservice"])
            verify(!window.visible)
            compare(gKorvantaInfoEvent.events().length, 0)
        }

        function test_missing_resources_show_the_error_and_start_nothing() {
            const path = makeProject("broken", "Broken one", 2, false)
            verify(model.addHistory(path))
            top.missing = [path]
            open()
            mouseClick(findChild(rowOf(path), "rowArea"), 5, 5)
            const popup = findIn(window, "errorPopup")
            tryCompare(popup, "opened", true, 2000)
            compare(popup.messageText, "Project Error")
            verify(!popup.cancelButtonVisible)
            verify(window.visible)
            wait(500)
            compare(editorArguments().length, 0)
            compare(gKorvantaInfoEvent.events(), [
                { kind: "info", window: "Error_OpenFile", activity: "Info_FailedOpen", attributes: {} },
                { kind: "ex", window: "", activity: "Info_FailedOpen_ixo", attributes: {} } ])
            mouseClick(popup.acceptButton)
            tryCompare(popup, "visible", false, 2000)
        }

        function test_a_project_open_in_an_editor_cannot_be_deleted() {
            const path = makeProject("busy", "Being edited", 3, false)
            verify(model.addHistory(path))
            testHost.setEnvironment("KORVANTA_FAKE_EDITOR_MS", "20000")
            verify(testHost.start("KorvantaEditUI", ["--project", path]) > 0)
            testHost.setEnvironment("KORVANTA_FAKE_EDITOR_MS", "300")
            tryVerify(() => QmlHelper.isProjectEditing(path), 5000)
            open()
            mouseClick(findChild(rowOf(path), "deleteButton"), 5, 5)
            const popup = findIn(window, "editingPopup")
            tryCompare(popup, "opened", true, 2000)
            compare(popup.messageText, "Unable to Delete")
            verify(!confirmBox().visible)
            compare(window.chosenForDeletion, "")
            verify(testHost.exists(path))
            compare(model.count, 1)
        }

        function test_yes_deletes_the_chosen_project_after_the_list_moved() {
            const older = makeProject("older", "Older", 4, false)
            wait(20) // rows are ordered by the files' times, which must differ
            const chosen = makeProject("chosen", "Chosen", 5, true)
            verify(model.addHistory(older))
            verify(model.addHistory(chosen))
            open()
            compare(rows()[0].filePath, chosen)
            mouseClick(findChild(rows()[0], "deleteButton"), 5, 5)
            compare(window.chosenForDeletion, chosen)
            // Another program records meanwhile; this one reloads as the record service tells it.
            const newer = makeProject("newer", "Newer", 6, false)
            const start = testHost.tempPath("go")
            testHost.writeFile(start, "")
            compare(testHost.run("korvanta_historyhelper", [testHost.tempPath("history"), start, "+" + newer]), 0)
            model.load()
            tryVerify(() => rows().length === 3 && rows()[0].filePath === newer, 2000)
            // The confirmation box is a window of its own: answer it as the user would.
            const box = confirmBox()
            verify(box !== null)
            verify(box.visible)
            mouseClick(box.acceptButton)
            tryVerify(() => !testHost.exists(chosen), 2000)
            verify(testHost.exists(newer))
            verify(testHost.exists(older))
            compare(model.count, 2)
            compare(rows().map(row => row.filePath), [newer, older])
        }

        function test_no_keeps_the_project() {
            const path = makeProject("kept", "Kept", 7, false)
            verify(model.addHistory(path))
            open()
            mouseClick(findChild(rowOf(path), "deleteButton"), 5, 5)
            const box = confirmBox()
            verify(box.visible)
            mouseClick(box.centerBoxItem.rejectButton)
            tryCompare(box, "visible", false, 2000)
            verify(testHost.exists(path))
            compare(model.count, 1)
            compare(window.chosenForDeletion, "")
        }

        function test_open_file_location_of_a_missing_file_opens_its_folder() {
            const path = makeProject("gone", "Gone", 8, false)
            verify(model.addHistory(path))
            verify(testHost.removePath(path))
            open()
            mouseClick(findChild(rowOf(path), "locationButton"), 5, 5)
            tryVerify(() => testHost.openedUrls().length === 1, 3000)
            compare(testHost.openedUrls()[0], QmlHelper.pathToFileUrl(projects))
        }

        function test_rows_show_names_and_thumbnails() {
            const longName = "A very long project name that keeps going on and on until the end ENDMARK"
            const plain = makeProject("plain", "Plain", 9, false)
            const pictured = makeProject("pictured", longName, 10, true)
            verify(model.addHistory(plain))
            verify(model.addHistory(pictured))
            open()
            const withPicture = rowOf(pictured)
            compare(withPicture.width, findChild(window.contentItem, "list").width - 16)
            compare(withPicture.height, 80)
            const thumbnail = findChild(withPicture, "thumbnail")
            verify(thumbnail.visible)
            tryCompare(thumbnail, "status", Image.Ready, 2000)
            compare(String(thumbnail.source), QmlHelper.pathToFileUrl(projects + "/assets/pictured/thumbnail.png"))
            verify(!findChild(rowOf(plain), "thumbnail").visible)
            const name = findChild(withPicture, "name")
            verify(name.truncated)
            compare(name.elide, Text.ElideMiddle)
        }
    }
}
