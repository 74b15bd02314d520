import QtQuick
import QtTest
import KorvantaUtilsUI 1.0

// The menu bar's entries in a small host window: each window made once and shown again centred
// on the host, the language choice with a small test translation, the guide, and the themed
// menu that stands in for the menu bar on Linux.
Item {
    id: top
    width: 200
    height: 100

    Component {
        id: hostComponent
        OkuWindow {
            id: host
            property alias menu: systemMenu
            property alias button: menuButton
            width: 800
            height: 600
            lightStyle: true
            OkuButton {
                id: menuButton
                objectName: "menuButton"
                x: 40
                y: 40
                text: "Menu"
                onClicked: systemMenu.openEntriesMenu(menuButton)
            }
            MacSystemMenu {
                id: systemMenu
                parentWindow: host
            }
        }
    }

    SignalSpy { id: activated; signalName: "subWindowActivated" }
    SignalSpy { id: languageChanged; target: gOkuSettings; signalName: "currentLanguageCodeChanged" }

    TestCase {
        id: test
        name: "MacSystemMenu"
        when: windowShown

        property var host: null
        readonly property string translations: testHost.resourcesFolder() + "multiple/"

        function makeHost(x, y) {
            host = hostComponent.createObject(null, { x: x || 100, y: y || 100 })
            host.show()
            verify(waitForRendering(host.contentItem))
            activated.target = host.menu
            return host
        }
        function events() { return gKorvantaInfoEvent.events().map(e => e.kind + ":" + e.activity) }

        function initTestCase() {
            testHost.recordOpenedUrls(["https", "http"])
            gOkuSettings.currentLanguageCode = "en"
        }
        function init() {
            gKorvantaInfoEvent.clear()
            testHost.clearOpenedUrls()
            activated.clear()
            languageChanged.clear()
            gOkuSettings.setValue("Network/makerSite", "")
        }
        function cleanup() {
            if (host) {
                for (const w of [host.menu.settingsWindow, host.menu.aboutWindow, host.menu.checkUpdateDialog,
                                 host.menu.historyWindow]) {
                    if (w)
                        w.close()
                }
                host.menu.entriesMenu.close()
                host.destroy()
            }
            host = null
            testHost.removePath(translations + "fr_FR.qm")
            testHost.removePath(translations + "de_DE.qm")
            gOkuSettings.currentLanguageCode = "en"
        }

        function test_not_macos_and_no_native_bar() {
            makeHost()
            compare(host.menu.isMacOS, false)
            verify(OkuTheme.macLook)
            const menus = host.menu.nativeBar.menus
            compare(menus.length, 3)
            for (let i = 0; i < menus.length; ++i)
                verify(!menus[i].visible)
        }

        function test_settings_twice_shows_the_same_window_on_its_tab() {
            makeHost()
            host.menu.showSettingsWindow()
            const settings = host.menu.settingsWindow
            verify(settings)
            verify(settings.visible)
            compare(settings.okuSettings, gOkuSettings)
            compare(settings.transientParent, host)
            compare(activated.count, 1)
            findChild(settings.contentItem, "tabBar").currentIndex = 1
            settings.close()
            host.menu.showSettingsWindow()
            compare(host.menu.settingsWindow, settings)
            verify(settings.visible)
            compare(findChild(settings.contentItem, "tabBar").currentIndex, 1)
            compare(activated.count, 2)
            compare(events(), ["info:Click_Settings", "ex:Click_Settings_ixo", "info:Click_Settings", "ex:Click_Settings_ixo"])
            compare(gKorvantaInfoEvent.events()[0].window, "Setting")
        }

        function test_windows_open_centred_on_the_host_data() {
            return [
                { tag: "settings", show: "showSettingsWindow", property: "settingsWindow", event: "Click_Settings" },
                { tag: "about", show: "showAboutWindow", property: "aboutWindow", event: "Click_About" },
                { tag: "update", show: "showCheckUpdateDialog", property: "checkUpdateDialog", event: "Click_CheckUpdate" }
            ]
        }
        function test_windows_open_centred_on_the_host(data) {
            const screens = testHost.screenRects()
            verify(screens.length >= 2, "two monitors")
            const second = screens[1]
            makeHost(second.x + 300, second.y + 150)
            tryCompare(host.screen, "virtualX", second.x, 2000)
            host.menu[data.show]()
            const w = host.menu[data.property]
            verify(w && w.visible)
            compare(w.screen.name, host.screen.name)
            fuzzyCompare(w.x + w.width / 2, host.x + host.width / 2, 1)
            fuzzyCompare(w.y + w.height / 2, host.y + host.height / 2, 1)
            compare(events(), ["info:" + data.event, "ex:" + data.event + "_ixo"])
            compare(activated.count, 1)
        }

        function test_the_update_check_asked_from_the_menu_without_an_address_shows_error() {
            gOkuSettings.setValue("Network/updateServer", "")
            makeHost()
            host.menu.showCheckUpdateDialog()
            tryCompare(host.menu.checkUpdateDialog, "checkState", 3, 10000)
            // Shown again: the last state, no new check.
            host.menu.checkUpdateDialog.close()
            gKorvantaInfoEvent.clear()
            host.menu.showCheckUpdateDialog()
            wait(300)
            compare(host.menu.checkUpdateDialog.checkState, 3)
            compare(events(), ["info:Click_CheckUpdate", "ex:Click_CheckUpdate_ixo"])
        }

        function test_history_without_a_model_sends_its_events_and_opens_nothing() {
            makeHost()
            host.menu.showHistoryWindow()
            compare(host.menu.historyWindow, null)
            compare(activated.count, 0)
            compare(events(), ["info:Click_File", "ex:Click_File_ixo"])
        }

        function test_the_current_language_stores_and_translates_nothing() {
            makeHost()
            const before = testHost.storedOkuSetting("currentLanguageCode")
            host.menu.chooseLanguage("EN")
            host.menu.chooseLanguage("en")
            compare(languageChanged.count, 0)
            compare(testHost.storedOkuSetting("currentLanguageCode"), before)
            compare(gKorvantaInfoEvent.events()[0], { kind: "info", window: "Setting", activity: "Change_Language",
                                                      attributes: { Language: "EN" } })
            compare(gKorvantaInfoEvent.events()[1], { kind: "ex", window: "", activity: "Change_Language_ixo",
                                                      attributes: { e_language_ixo: "EN" } })
        }

        function test_another_language_retranslates_open_windows() {
            verify(testHost.copyFile(testHost.helperPath("menu_test_fr.qm"), translations + "fr_FR.qm"))
            makeHost()
            host.menu.showSettingsWindow()
            const settings = host.menu.settingsWindow
            const title = findChild(settings.contentItem, "title")
            compare(title.text, "Setting")
            host.menu.chooseLanguage("fr")
            compare(languageChanged.count, 1)
            compare(testHost.storedOkuSetting("currentLanguageCode"), "fr")
            compare(testHost.run("korvanta_settingshelper", ["language", "fr"]), 0, "another process starts in French")
            tryCompare(title, "text", "Réglage", 2000)
            compare(settings.title, "Réglages")
            compare(findChild(host.menu.entriesMenu.contentItem, "languageEntry").text, "Langue")
            // Back through the other program: the settings file carries the choice.
            compare(testHost.run("korvanta_settingshelper", ["oku", "currentLanguageCode", "en"]), 0)
            tryCompare(title, "text", "Setting", 5000)
            compare(gOkuSettings.currentLanguageCode, "en")
            // And the other way round, a language with its own translation file.
            verify(testHost.copyFile(testHost.helperPath("menu_test_fr.qm"), translations + "de_DE.qm"))
            compare(testHost.run("korvanta_settingshelper", ["oku", "currentLanguageCode", "de"]), 0)
            tryCompare(title, "text", "Réglage", 5000)
            verify(host.menu.isCurrentLanguage("de"))
        }

        function test_the_entries_menu() {
            makeHost()
            mouseClick(host.button)
            const menu = host.menu.entriesMenu
            tryCompare(menu, "visible", true, 2000)
            const names = ["historyEntry", "updateEntry", "settingsEntry", "aboutEntry", "languageEntry", "supportEntry"]
            const texts = names.map(name => findChild(menu.contentItem, name).text)
            compare(texts, ["History project", "Software Update", "Settings", "About", "Language", "Technical Support"])
            mouseClick(findChild(menu.contentItem, "languageEntry"))
            tryCompare(menu, "languagesOpen", true, 1000)
            const languages = findChild(menu.contentItem, "languageMenu")
            verify(languages.visible)
            const english = findChild(languages, "language_en")
            verify(english.customChecked)
            verify(!findChild(languages, "language_fr").customChecked)
            compare(findChild(languages, "language_zh_cn").text, "简体中文")
            // The submenu lies inside the menu window.
            verify(languages.x + languages.width <= menu.width)
            verify(languages.y + languages.height <= menu.height)
            mouseClick(findChild(menu.contentItem, "settingsEntry"))
            tryCompare(menu, "visible", false, 2000)
            verify(host.menu.settingsWindow && host.menu.settingsWindow.visible)
            compare(activated.count, 1)
        }

        // The menu starts at its button's left edge, or ends at its right edge where it would
        // pass the screen's; the language submenu opens on the side that stays on the screen.
        function test_the_entries_menu_stays_on_the_screen_data() {
            return [
                { tag: "room to the right", atRightEdge: false },
                { tag: "at the screen's right edge", atRightEdge: true }
            ]
        }
        function test_the_entries_menu_stays_on_the_screen(data) {
            makeHost()
            const screenRight = host.screen.virtualX + host.screen.width
            if (data.atRightEdge) {
                host.x = screenRight - host.width
                host.button.x = host.width - host.button.width - 4
                tryVerify(() => host.button.mapToGlobal(host.button.width, 0).x > screenRight - 40, 2000)
            }
            mouseClick(host.button)
            const menu = host.menu.entriesMenu
            tryCompare(menu, "visible", true, 2000)
            const panel = findChild(menu.contentItem, "menuPanel")
            const buttonLeft = host.button.mapToGlobal(0, 0).x
            const buttonRight = host.button.mapToGlobal(host.button.width, 0).x
            compare(menu.isAlignLeft, !data.atRightEdge)
            if (data.atRightEdge)
                tryVerify(() => Math.abs(panel.mapToGlobal(panel.width, 0).x - buttonRight) <= 1, 2000,
                          "the panel ends at the button's right edge")
            else
                tryVerify(() => Math.abs(panel.mapToGlobal(0, 0).x - buttonLeft) <= 1, 2000,
                          "the panel starts at the button's left edge")
            const panelLeft = panel.mapToGlobal(0, 0).x
            verify(menu.x >= host.screen.virtualX && menu.x + menu.width <= screenRight)

            mouseClick(findChild(menu.contentItem, "languageEntry"))
            tryCompare(menu, "languagesOpen", true, 1000)
            const languages = findChild(menu.contentItem, "languageMenu")
            tryVerify(() => Math.abs(panel.mapToGlobal(0, 0).x - panelLeft) <= 1, 2000, "the panel stays")
            verify(menu.x >= host.screen.virtualX && menu.x + menu.width <= screenRight, "the window stays on the screen")
            if (data.atRightEdge)
                verify(languages.x + languages.width <= panel.x, "the submenu opens to the left")
            else
                verify(languages.x >= panel.x + panel.width, "the submenu opens to the right")
        }

        function test_technical_support_data() {
            return [
                { tag: "no site", site: "", opened: [] },
                { tag: "plain http site", site: "http://maker.test", opened: [] },
                { tag: "https site", site: "https://maker.test/", opened: ["https://maker.test/guide/Korvanta.html"] }
            ]
        }
        function test_technical_support(data) {
            gOkuSettings.setValue("Network/makerSite", data.site)
            makeHost()
            if (data.opened.length === 0)
                ignoreWarning("MacSystemMenu: no address of the maker's site is set; the online guide is not opened")
            host.menu.openTechnicalSupport()
            compare(testHost.openedUrls(), data.opened)
            compare(events(), ["info:Click_TechnicalSupport", "ex:Click_TechnicalSupport_ixo"])
        }
    }
}
