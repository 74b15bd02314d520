import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// The menu bar's entries as a themed pop-up menu, the languages in a submenu beside it (drawn
// in room the menu window reserves, so that opening it does not take activation away).
OkuWindowMenu {
    id: menu

    required property QtObject systemMenu
    property bool languagesOpen: false
    readonly property int languageWidth: 160

    addSize: languagesOpen ? Qt.size(languageWidth + 4,
                                     Math.max(0, languageRow.y + languagePanel.height - column.height))
                           : Qt.size(0, 0)

    // Closes the menu, then does what the row asks.
    function run(action) {
        languagesOpen = false
        close()
        action()
    }

    // Resting on a row opens the language submenu when the row is "Language" and closes it
    // otherwise.
    component Entry: OkuMenuItem {
        checkable: false
        leftCheckedIconVisible: false
        Layout.fillWidth: true
        Layout.minimumWidth: 180
        onHoveredChanged: {
            if (hovered)
                menu.languagesOpen = enabledSubMenu
        }
    }

    ColumnLayout {
        id: column
        spacing: 0
        Entry {
            objectName: "historyEntry"
            text: qsTranslate("QObject", "History project")
            onClicked: menu.run(menu.systemMenu.showHistoryWindow)
        }
        OkuMenuSeparator {}
        Entry {
            objectName: "updateEntry"
            text: qsTranslate("QObject", "Software Update")
            onClicked: menu.run(menu.systemMenu.showCheckUpdateDialog)
        }
        Entry {
            objectName: "settingsEntry"
            text: qsTranslate("QObject", "Settings")
            onClicked: menu.run(menu.systemMenu.showSettingsWindow)
        }
        OkuMenuSeparator {}
        Entry {
            objectName: "aboutEntry"
            text: qsTranslate("QObject", "About")
            onClicked: menu.run(menu.systemMenu.showAboutWindow)
        }
        OkuMenuSeparator {}
        Entry {
            id: languageRow
            objectName: "languageEntry"
            text: qsTranslate("QObject", "Language")
            enabledSubMenu: true
            highlighted: menu.languagesOpen
            onClicked: menu.languagesOpen = true
        }
        Entry {
            objectName: "supportEntry"
            text: qsTranslate("QObject", "Technical Support")
            onClicked: menu.run(menu.systemMenu.openTechnicalSupport)
        }
    }

    Rectangle {
        id: languagePanel
        objectName: "languageMenu"
        visible: menu.languagesOpen
        parent: menu.contentItem
        // Beside the panel, on the side the menu reserved for it.
        x: menu.isAlignLeft ? menu.width - menu.addSize.width + 4 - menu.layerMargins
                            : menu.layerMargins + menu.addSize.width - 4 - width
        y: menu.layerMargins + menu.centerMargins + languageRow.y - menu.centerMargins
        width: menu.languageWidth
        height: languageColumn.implicitHeight + 2 * menu.centerMargins
        radius: menu.radius
        color: menu.backgroundColor
        border.width: 1
        border.color: menu.frameBorderColor

        ColumnLayout {
            id: languageColumn
            anchors.fill: parent
            anchors.margins: menu.centerMargins
            spacing: 0
            Repeater {
                model: menu.systemMenu.languages
                delegate: OkuMenuItem {
                    required property var modelData
                    objectName: "language_" + modelData.code
                    Layout.fillWidth: true
                    text: modelData.name
                    checkable: false
                    leftCheckedIconVisible: true
                    customChecked: menu.systemMenu.isCurrentLanguage(modelData.code)
                    onClicked: menu.run(() => menu.systemMenu.chooseLanguage(modelData.code))
                }
            }
        }
    }
}
