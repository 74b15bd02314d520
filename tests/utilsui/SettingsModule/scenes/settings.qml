import QtQuick
import KorvantaUtilsUI
import "SceneTools.js" as Tools

// The settings window on each of its tabs.
QtObject {
    id: scene
    property var windows: []
    property Component settings: Component { SettingsWindow { okuSettings: gOkuSettings } }
    Component.onCompleted: {
        gOkuSettings.outputDir = Tools.folder + "/Recordings"
        gOkuSettings.exportedDir = Tools.folder + "/Recordings/Exported"
        gOkuSettings.aiModelDir = Tools.folder + "/Speech Models"
        const made = []
        for (let tab = 0; tab < 3; ++tab) {
            const w = settings.createObject(null, { x: 40 + 40 * tab, y: 40 + 40 * tab })
            w.show()
            made.push(w)
        }
        windows = made
    }
    // Tabs are chosen on shown windows, as a user does.
    property Timer chooser: Timer {
        interval: 300
        running: true
        onTriggered: {
            for (let tab = 0; tab < 3; ++tab)
                Tools.find(scene.windows[tab].contentItem, "tabBar").currentIndex = tab
        }
    }
}
