import QtQuick
import KorvantaUtilsUI

// The themed menu of the menu bar's entries with its language submenu open.
QtObject {
    id: scene
    property var windows: []
    property OkuWindow host: OkuWindow {
        id: host
        x: 100
        y: 100
        width: 500
        height: 400
        lightStyle: true
        visible: true
        OkuButton {
            id: button
            x: 40
            y: 40
            text: "Menu"
        }
        MacSystemMenu {
            id: menu
            parentWindow: host
        }
    }
    property Timer opener: Timer {
        interval: 300
        running: true
        onTriggered: {
            gOkuSettings.currentLanguageCode = "en"
            menu.openEntriesMenu(button)
            menu.entriesMenu.languagesOpen = true
            scene.windows = [menu.entriesMenu]
        }
    }
}
