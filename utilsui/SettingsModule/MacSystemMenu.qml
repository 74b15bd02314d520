import QtQuick
import Qt.labs.platform as Platform
import KorvantaUtilsUI

// The entries of the menu bar: the history, update, settings and about windows, the interface
// language and the online guide. What each entry does lives here once. On macOS the platform
// draws them as the menu bar; elsewhere the native bar stays hidden and the host opens the
// same entries as a themed menu from a button of its own (openEntriesMenu).
QtObject {
    id: root

    // The one place that tells macOS apart; the kit's macOS look (OkuTheme.macLook) is another
    // matter and holds everywhere.
    readonly property bool isMacOS: Qt.platform.os === "osx"
    property var parentWindow: null
    property var historyListModel: null
    property var checkProjectResourcesExist: null
    property var historyWindow: null
    property var checkUpdateDialog: null
    property var settingsWindow: null
    property var aboutWindow: null
    readonly property var languages: [
        { name: "English", code: "en" },
        { name: "Français", code: "fr" },
        { name: "Italiano", code: "it" },
        { name: "Deutsch", code: "de" },
        { name: "Español", code: "es" },
        { name: "Português", code: "pt" },
        { name: "日本語", code: "ja" },
        { name: "한국어", code: "ko" },
        { name: "繁體中文", code: "zh_TW" },
        { name: "简体中文", code: "zh_cn" }
    ]

    // The entries, in menu order, each written once: every menu that shows them (the native
    // bar, the themed entries menu, the recorder's tray and settings menus) is made from this
    // list. `run` names the function an entry calls; the languages' entry has none, it opens
    // the language list. `separated` starts a group; `nativeMenu` is its menu in the native bar.
    readonly property var entries: [
        { name: "historyEntry", text: qsTranslate("QObject", "History project"), run: "showHistoryWindow",
          separated: false, nativeMenu: "application" },
        { name: "updateEntry", text: qsTranslate("QObject", "Software Update"), run: "showCheckUpdateDialog",
          separated: true, nativeMenu: "application" },
        { name: "settingsEntry", text: qsTranslate("QObject", "Settings"), run: "showSettingsWindow",
          separated: false, nativeMenu: "application" },
        { name: "aboutEntry", text: qsTranslate("QObject", "About"), run: "showAboutWindow",
          separated: true, nativeMenu: "application" },
        { name: "languageEntry", text: qsTranslate("QObject", "Language"), run: "",
          separated: true, nativeMenu: "language" },
        { name: "supportEntry", text: qsTranslate("QObject", "Technical Support"), run: "openTechnicalSupport",
          separated: false, nativeMenu: "help" }
    ]

    signal subWindowActivated()

    default property list<QtObject> resources

    function isCurrentLanguage(code) {
        return typeof gOkuSettings !== "undefined" && gOkuSettings !== null
               && String(gOkuSettings.currentLanguageCode).toLowerCase() === code.toLowerCase()
    }

    function entryText(name) {
        const entry = entries.find(e => e.name === name)
        return entry ? entry.text : ""
    }

    // Does what the named entry does; false for a name without a function of its own.
    function runEntry(name) {
        const entry = entries.find(e => e.name === name)
        if (!entry || entry.run === "")
            return false
        root[entry.run]()
        return true
    }

    function create(document, properties) {
        const component = Qt.createComponent("qrc:/KorvantaUtilsUI/SettingsModule/" + document)
        if (component.status !== Component.Ready) {
            console.warn("MacSystemMenu: cannot load", document, component.errorString())
            return null
        }
        const window = component.createObject(root.parentWindow, properties)
        if (!window)
            console.warn("MacSystemMenu: cannot create", document)
        return window
    }

    function present(window) {
        window.showWindowCenter(root.parentWindow)
        window.requestActivate()
        root.subWindowActivated()
    }

    function showHistoryWindow() {
        UsageEvents.send("Setting", "Click_File", {}, "Click_File_ixo", {})
        if (!historyListModel || !checkProjectResourcesExist)
            return
        if (!historyWindow) {
            historyWindow = create("HistoryProjectWindow.qml", {
                historyListModel: historyListModel,
                checkProjectResourcesExist: checkProjectResourcesExist
            })
        }
        if (!historyWindow)
            return
        historyWindow.show()
        historyWindow.raise()
        historyWindow.requestActivate()
        historyWindow.showWindowCenter(root.parentWindow)
        root.subWindowActivated()
    }

    function showCheckUpdateDialog() {
        UsageEvents.send("Setting", "Click_CheckUpdate", {}, "Click_CheckUpdate_ixo", {})
        if (!checkUpdateDialog)
            checkUpdateDialog = create("CheckUpdateDialog.qml", {})
        if (checkUpdateDialog)
            present(checkUpdateDialog)
    }

    function showSettingsWindow() {
        UsageEvents.send("Setting", "Click_Settings", {}, "Click_Settings_ixo", {})
        if (!settingsWindow)
            settingsWindow = create("SettingsWindow.qml", { okuSettings: gOkuSettings })
        if (settingsWindow)
            present(settingsWindow)
    }

    function showAboutWindow() {
        UsageEvents.send("Setting", "Click_About", {}, "Click_About_ixo", {})
        if (!aboutWindow)
            aboutWindow = create("AboutWindow.qml", {})
        if (aboutWindow)
            present(aboutWindow)
    }

    function chooseLanguage(code) {
        UsageEvents.send("Setting", "Change_Language", { "Language": code },
                         "Change_Language_ixo", { "e_language_ixo": code })
        gOkuSettings.currentLanguageCode = code
    }

    function openTechnicalSupport() {
        UsageEvents.send("Setting", "Click_TechnicalSupport", {}, "Click_TechnicalSupport_ixo", {})
        const guide = QmlHelper.makerSiteUrl("/guide/Korvanta.html")
        if (guide === "") {
            console.warn("MacSystemMenu: no address of the maker's site is set; the online guide is not opened")
            return
        }
        Qt.openUrlExternally(guide)
    }

    // Opens the themed menu of the entries under the host's button; false when the click that
    // asks for it is the one that has just closed it.
    function openEntriesMenu(targetItem) {
        entriesMenu.languagesOpen = false
        return entriesMenu.showBelow(targetItem)
    }

    // The native bar's rows of one of its menus: the entries placed there, with a separator
    // where an entry begins a group.
    function nativeRows(place) {
        const rows = []
        for (const entry of entries) {
            if (entry.nativeMenu !== place)
                continue
            if (entry.separated && rows.length > 0)
                rows.push({ separator: true, name: "", text: "" })
            rows.push({ separator: false, name: entry.name, text: entry.text })
        }
        return rows
    }

    property Platform.MenuBar nativeBar: Platform.MenuBar {
        window: root.parentWindow
        Platform.Menu {
            id: nativeApplication
            visible: root.isMacOS
            Instantiator {
                model: root.nativeRows("application")
                delegate: Platform.MenuItem {
                    required property var modelData
                    separator: modelData.separator
                    text: modelData.text
                    role: Platform.MenuItem.ApplicationSpecificRole
                    onTriggered: root.runEntry(modelData.name)
                }
                onObjectAdded: (index, object) => nativeApplication.insertItem(index, object)
                onObjectRemoved: (index, object) => nativeApplication.removeItem(object)
            }
        }
        Platform.Menu {
            id: nativeLanguages
            visible: root.isMacOS
            title: root.entryText("languageEntry")
            Instantiator {
                model: root.languages
                delegate: Platform.MenuItem {
                    required property var modelData
                    text: modelData.name
                    checkable: true
                    checked: root.isCurrentLanguage(modelData.code)
                    onTriggered: root.chooseLanguage(modelData.code)
                }
                onObjectAdded: (index, object) => nativeLanguages.insertItem(index, object)
                onObjectRemoved: (index, object) => nativeLanguages.removeItem(object)
            }
        }
        Platform.Menu {
            id: nativeHelp
            visible: root.isMacOS
            title: qsTranslate("QObject", "Help")
            Instantiator {
                model: root.nativeRows("help")
                delegate: Platform.MenuItem {
                    required property var modelData
                    separator: modelData.separator
                    text: modelData.text
                    onTriggered: root.runEntry(modelData.name)
                }
                onObjectAdded: (index, object) => nativeHelp.insertItem(index, object)
                onObjectRemoved: (index, object) => nativeHelp.removeItem(object)
            }
        }
    }

    // The same entries for desktops without a menu bar of the application's.
    readonly property MacSystemEntriesMenu entriesMenu: MacSystemEntriesMenu {
        systemMenu: root
        transientParent: root.parentWindow
    }
}
