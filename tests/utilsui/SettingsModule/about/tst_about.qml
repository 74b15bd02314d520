import QtQuick
import QtTest
import KorvantaUtilsUI 1.0

// The about window: version, the product page address and the hidden key sequence's rules
// (the process end itself is driven with real keys in tst_SettingsModuleProcesses).
Item {
    id: top
    width: 200
    height: 100

    Component { id: aboutComponent; AboutWindow {} }

    TestCase {
        id: test
        name: "AboutWindow"
        when: windowShown

        property var window: null
        readonly property string information: testHost.resourcesFolder() + "Common/Korvanta.ini"
        readonly property string crashIgnored: "[QmlHelper] crash ignored outside debug mode"

        function open() {
            window = aboutComponent.createObject(null)
            window.showWindowCenter(null)
            verify(waitForRendering(window.contentItem))
            return window
        }
        function part(name) { return findChild(window.contentItem, name) }
        function press(letters) {
            const keys = { U: Qt.Key_Up, D: Qt.Key_Down, L: Qt.Key_Left, R: Qt.Key_Right, B: Qt.Key_B,
                           A: Qt.Key_A, X: Qt.Key_X, " ": Qt.Key_Space, Z: Qt.Key_Z }
            for (const letter of letters)
                window.keyPressed(keys[letter])
        }

        function initTestCase() {
            testHost.recordOpenedUrls(["https", "http"])
        }
        function init() {
            testHost.clearOpenedUrls()
            testHost.removePath(information)
            gOkuSettings.setValue("Network/makerSite", "")
            failOnWarning(crashIgnored)
        }
        function cleanup() {
            testHost.removePath(information)
            if (window)
                window.destroy()
            window = null
        }

        function test_sizes_and_version_line() {
            open()
            compare(window.width, 600 + 2 * 16)
            compare(window.height, 330 + 2 * 16)
            compare(part("versionLine").text, "Version: " + Qt.application.version + " (Build " + gOkuSettings.buildNumber() + ")")
            verify(part("windowButtons").visible)
        }

        function test_key_sequence_data() {
            return [
                { tag: "in order", keys: "BLAURDBUAL", matches: true },
                { tag: "other keys in between", keys: "BLX AURZDBU ZAL", matches: true },
                { tag: "extra correct letters before", keys: "UUDDBLAURDBUAL", matches: true },
                { tag: "a wrong letter breaks the run", keys: "BLAURDBDAL", matches: false },
                { tag: "the run typed again after a break", keys: "BLAUUBLAURDBUAL", matches: true },
                { tag: "one letter short", keys: "BLAURDBUA", matches: false }
            ]
        }
        function test_key_sequence(data) {
            open()
            if (data.matches)
                ignoreWarning(crashIgnored)
            press(data.keys)
            verify(window.keySequence.length <= 10)
            compare(window.keySequence === "BLAURDBUAL", data.matches)
        }

        function test_the_history_survives_hiding() {
            open()
            press("BLAUR")
            window.close()
            window.showWindowCenter(null)
            compare(window.keySequence, "BLAUR")
            ignoreWarning(crashIgnored)
            press("DBUAL")
        }

        function test_no_address_shows_no_line_and_opens_nothing() {
            open()
            compare(window.productPageUrl, "")
            verify(!part("addressLine").visible)
            window.openProductPage()
            compare(testHost.openedUrls(), [])
        }

        function test_the_page_on_the_makers_site() {
            gOkuSettings.setValue("Network/makerSite", "https://maker.test/")
            open()
            compare(window.productPageUrl, "https://maker.test/Korvanta.html")
            verify(part("addressLine").visible)
            mouseClick(part("addressLine"))
            compare(testHost.openedUrls(), ["https://maker.test/Korvanta.html"])
        }

        function test_about_link_of_the_information_file_wins() {
            gOkuSettings.setValue("Network/makerSite", "https://maker.test")
            const link = "https://elsewhere.test/about?a=1&b=<2>"
            verify(testHost.writeFile(information, "[Windows_Free_" + gOkuSettings.currentInstallLanguage + "]\nabout_link=\""
                                                   + link + "\"\n"))
            open()
            compare(window.productPageUrl, link)
            const line = part("addressLine")
            verify(line.visible)
            // Shown as the text itself, not as markup.
            verify(line.text.indexOf("&lt;2&gt;") > 0)
            mouseClick(line)
            compare(testHost.openedUrls().length, 1)
            compare(decodeURIComponent(testHost.openedUrls()[0]), link)
        }
    }
}
