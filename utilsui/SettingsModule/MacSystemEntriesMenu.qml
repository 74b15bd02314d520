import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// The menu bar's entries as a themed pop-up menu, the languages in a submenu beside it (drawn
// in room the menu window reserves, so that opening it does not take activation away).
OkuWindowMenu {
    id: menu

    // Null leaves only the host's own rows.
    property QtObject systemMenu: null
    // The host's own rows, above the entries.
    property alias leadingRows: leadingColumn.data
    property bool languagesOpen: false
    readonly property int languageWidth: 160
    property Item languageRow: null
    readonly property real languageRowY: languageRow ? languageRow.y + languageRow.entryY : 0

    addSize: languagesOpen ? Qt.size(languageWidth + 4,
                                     Math.max(0, languageRowY + languagePanel.height - column.height))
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
        // Beside the host's check items the entries keep their check column, so the texts align.
        leftCheckedIconVisible: leadingColumn.children.length > 0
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
        ColumnLayout {
            id: leadingColumn
            spacing: 0
            Layout.fillWidth: true
            visible: children.length > 0
        }
        OkuMenuSeparator {
            visible: leadingColumn.children.length > 0 && entryRows.count > 0
        }
        Repeater {
            id: entryRows
            model: menu.systemMenu ? menu.systemMenu.entries : []
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                readonly property bool opensLanguages: modelData.run === ""
                readonly property real entryY: entry.y
                spacing: 0
                Layout.fillWidth: true
                OkuMenuSeparator {
                    visible: row.modelData.separated && row.index > 0
                }
                Entry {
                    id: entry
                    objectName: row.modelData.name
                    text: row.modelData.text
                    enabledSubMenu: row.opensLanguages
                    highlighted: row.opensLanguages && menu.languagesOpen
                    onClicked: {
                        if (row.opensLanguages)
                            menu.languagesOpen = true
                        else
                            menu.run(() => menu.systemMenu.runEntry(row.modelData.name))
                    }
                }
                Component.onCompleted: {
                    if (opensLanguages)
                        menu.languageRow = row
                }
            }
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
        y: menu.layerMargins + menu.languageRowY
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
                model: menu.systemMenu ? menu.systemMenu.languages : []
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
