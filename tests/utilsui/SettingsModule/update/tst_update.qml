import QtQuick
import QtTest
import KorvantaUtilsUI 1.0

// The update dialog against a loopback https update server.
Item {
    id: top
    width: 200
    height: 100

    Component { id: dialogComponent; CheckUpdateDialog {} }

    SignalSpy { id: updateSpy; signalName: "updateClicked" }
    SignalSpy { id: cancelSpy; signalName: "cancelClicked" }

    TestCase {
        id: test
        name: "CheckUpdateDialog"
        when: windowShown

        property var dialogs: []
        readonly property int checking: 0
        readonly property int hasUpdate: 1
        readonly property int noUpdate: 2
        readonly property int error: 3

        function make(properties) {
            const dialog = dialogComponent.createObject(null, properties || {})
            dialogs.push(dialog)
            dialog.showWindowCenter(null)
            verify(waitForRendering(dialog.contentItem))
            return dialog
        }
        function part(dialog, name) { return findChild(dialog.contentItem, name) }
        function settle() {
            // Let a running check end, so the next one is not ignored.
            wait(50)
        }

        function initTestCase() {
            testHost.recordOpenedUrls(["https", "http", "file"])
        }
        function init() {
            gKorvantaInfoEvent.clear()
            testHost.clearOpenedUrls()
            updateSpy.clear()
            cancelSpy.clear()
        }
        function cleanup() {
            for (const dialog of dialogs) {
                // A dialog still waiting for a result keeps listening; end the check first.
                tryVerify(() => dialog.checkState !== checking, 10000)
                dialog.destroy()
            }
            dialogs = []
            settle()
        }

        function test_results_data() {
            return [
                { tag: "newer with notes", information: "[product]\nversion=9.1\nlinkurl_English=https://shop.test/get\n[describe]\nEnglish=Faster export\n",
                  state: 1, notes: "Faster export", version: "9.1", update: "Yes" },
                { tag: "newer without notes", information: "[product]\nversion=9.2\n",
                  state: 1, notes: "There is a new version 9.2", version: "9.2", update: "Yes" },
                { tag: "same version", information: "[product]\nversion=" + Qt.application.version + "\n",
                  state: 2, version: "", update: "No" },
                { tag: "no version at all", information: "[describe]\nEnglish=nothing\n",
                  state: 3, version: "", update: "No" }
            ]
        }
        function test_results(data) {
            testHost.serveUpdate(data.information)
            const dialog = make()
            compare(dialog.checkState, checking)
            compare(dialog.height, 282 + 2 * dialog.margins)
            tryCompare(dialog, "checkState", data.state, 10000)
            compare(dialog.newVersion, data.version)
            compare(dialog.height, (data.state === hasUpdate ? 464 : 282) + 2 * dialog.margins)
            if (data.state === hasUpdate) {
                compare(part(dialog, "notes").text, data.notes)
                verify(part(dialog, "updateButton").visible)
                verify(part(dialog, "cancelButton").visible)
                verify(!part(dialog, "okButton").visible)
            } else {
                verify(part(dialog, "okButton").visible)
                compare(part(dialog, "stateTitle").text,
                        data.state === error ? "Failed to check for updates" : "Congratulations!")
            }
            compare(gKorvantaInfoEvent.events(), [
                { kind: "ex", window: "", activity: "Info_Update_ixo",
                  attributes: { e_update_ixo: data.update, e_version: data.version } } ])
        }

        function test_a_server_that_is_down_gives_error() {
            testHost.stopUpdateServer()
            const dialog = make()
            tryCompare(dialog, "checkState", error, 10000)
            compare(part(dialog, "stateTitle").text, "Failed to check for updates")
            compare(part(dialog, "stateSubTitle").text, "Please check your network connection.")
            compare(gKorvantaInfoEvent.events().length, 1)
            compare(gKorvantaInfoEvent.events()[0].attributes.e_update_ixo, "No")
            mouseClick(part(dialog, "okButton"))
            verify(!dialog.visible)
        }

        function test_no_update_address_gives_error() {
            gOkuSettings.setValue("Network/updateServer", "")
            const dialog = make()
            tryCompare(dialog, "checkState", error, 10000)
        }

        function test_cancel_while_checking_then_show_again() {
            testHost.serveUpdate("[product]\nversion=9.3\n[describe]\nEnglish=Later notes\n", 1500)
            const dialog = make()
            cancelSpy.target = dialog
            compare(dialog.checkState, checking)
            verify(part(dialog, "waiting").visible)
            mouseClick(part(dialog, "cancelButton"))
            compare(cancelSpy.count, 1)
            verify(!dialog.visible)
            tryCompare(dialog, "checkState", hasUpdate, 10000)
            dialog.showWindowCenter(null)
            verify(dialog.visible)
            compare(dialog.newVersion, "9.3")
            compare(part(dialog, "notes").text, "Later notes")
            compare(dialog.height, 464 + 2 * dialog.margins)
        }

        function test_two_dialogs_follow_a_later_empty_result() {
            const startUp = make({ autoCheck: false, checkState: hasUpdate, newVersion: "9.4",
                                   newContent: "", newUrl: "https://shop.test/get", important: true })
            compare(startUp.height, 464 + 2 * startUp.margins)
            testHost.serveUpdate("[product]\nversion=" + Qt.application.version + "\n")
            const fromMenu = make()
            tryCompare(fromMenu, "checkState", noUpdate, 10000)
            compare(startUp.checkState, noUpdate)
            compare(startUp.newVersion, "")
            compare(startUp.height, 282 + 2 * startUp.margins)
        }

        function test_update_opens_only_https_data() {
            return [
                { tag: "https", url: "https://shop.test/get", opened: ["https://shop.test/get"] },
                { tag: "empty", url: "", opened: [] },
                { tag: "plain http", url: "http://shop.test/get", opened: [] },
                { tag: "local file", url: "file:///etc/passwd", opened: [] },
                { tag: "script", url: "javascript:alert(1)", opened: [] }
            ]
        }
        function test_update_opens_only_https(data) {
            const dialog = make({ autoCheck: false, checkState: hasUpdate, newVersion: "9.5", newUrl: data.url })
            updateSpy.target = dialog
            mouseClick(part(dialog, "updateButton"))
            compare(updateSpy.count, 1)
            compare(updateSpy.signalArguments[0][0], data.url)
            verify(!dialog.visible)
            compare(testHost.openedUrls(), data.opened)
        }
    }
}
