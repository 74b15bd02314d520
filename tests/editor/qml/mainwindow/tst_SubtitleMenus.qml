import QtQuick
import QtQuick.Window
import QtTest
import KorvantaEditor 1.0

// The caption language menu, the option menu and the regenerate dialog.
Item {
    id: root
    width: 600
    height: 400

    TestCase {
        id: testCase
        name: "SubtitleMenus"
        when: windowShown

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

        function make(file, properties) {
            const component = Qt.createComponent("qrc:/qml/Popup/" + file)
            compare(component.status, Component.Ready, component.errorString())
            const object = component.createObject(root, properties || {})
            verify(object)
            return object
        }

        SignalSpy { id: clicks; signalName: "itemClicked" }
        SignalSpy { id: confirmations; signalName: "sureRegenerate" }

        function test_language_menu() {
            const menu = make("SubtitleLangMenu.qml", { width: 200 })
            compare(menu.getNewLangName(), "Auto")
            compare(menu.getNewLangKey(), "auto")
            menu.setSelKey("haitian creole")
            compare(menu.idxSel, 81)
            compare(menu.getNewLangName(), "Haitian Creole")
            menu.setSelKey("klingon")
            compare(menu.idxSel, 81, "an unknown key changes nothing")

            verify(fixture.openNewProject(false))
            verify(KorvantaEditor.subtitleGenerator(), "the generator reaches QML")
            const languages = fixture.generatorLanguages()
            compare(languages.length, 101)
            compare(menu.languageKeys, languages)

            // A click on the selected row still reports and closes.
            menu.setSelIndex(2)
            clicks.target = menu
            clicks.clear()
            menu.open()
            tryCompare(menu, "opened", true, 2000)
            const rows = findChild(menu.contentItem, "rows")
            rows.positionViewAtIndex(2, ListView.Beginning)
            waitForRendering(rows)
            mouseClick(rows.itemAtIndex(2))
            compare(clicks.count, 1)
            compare(clicks.signalArguments[0][0], 2)
            tryCompare(menu, "opened", false, 2000)
            compare(menu.height, 176)
            menu.destroy()
        }

        function test_option_menu() {
            const menu = make("TypeSelectMenu.qml", { width: 200, arrListModel: ["a", "b", "c", "d", "e"] })
            tryCompare(menu, "height", 5 * 32 + 16, 2000)
            menu.setSelIndex(3)
            compare(menu.getSelItem(), "d")
            menu.setSelIndex(7)
            compare(menu.getSelItem(), "", "past the end of the rows")
            menu.arrListModel = ["x"]
            compare(findChild(menu.contentItem, "rows").count, 5, "the rows are copied once")

            menu.arrListModel = ["a", "b", "c", "d", "e"]
            menu.setSelIndex(1)
            clicks.target = menu
            clicks.clear()
            menu.open()
            tryCompare(menu, "opened", true, 2000)
            waitForRendering(findChild(menu.contentItem, "rows"))
            mouseClick(findChild(menu.contentItem, "rows").itemAtIndex(1))
            compare(clicks.count, 1)
            compare(clicks.signalArguments[0][0], 1)
            tryCompare(menu, "opened", false, 2000)
            menu.destroy()
        }

        function test_regenerate_dialog() {
            const dialog = make("RegenerateDialog.qml", { width: 800, height: 600 })
            confirmations.target = dialog
            confirmations.clear()
            dialog.openDialog()
            tryCompare(dialog.panel, "opened", true, 3000)
            compare(dialog.panel.width, 400)
            waitForRendering(dialog.contentItem)
            fixture.grabScreen("regenerate-dialog")

            // Escape and a press outside leave it open.
            keyClick(Qt.Key_Escape)
            fixture.keyClick(dialog, Qt.Key_Escape)
            mouseClick(dialog.contentItem, 5, 5)
            wait(300)
            verify(dialog.panel.opened)
            verify(dialog.visible)

            mouseClick(findChild(dialog.panel.contentItem, "cancelButton"))
            tryCompare(dialog, "visible", false, 2000)
            compare(confirmations.count, 0)

            dialog.openDialog()
            tryCompare(dialog.panel, "opened", true, 3000)
            mouseClick(findChild(dialog.panel.contentItem, "regenerateButton"))
            compare(confirmations.count, 1)
            tryCompare(dialog, "visible", false, 2000)
            tryCompare(dialog.panel, "opened", false, 2000)
            dialog.destroy()
        }
    }
}
