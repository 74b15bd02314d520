import QtQuick
import KorvantaUtilsUI
import "SceneTools.js" as Tools

// The settings window on each of its tabs.
QtObject {
    id: scene
    property var windows: []
    // The folders lie in the test's own temporary folder, whose path differs between machines:
    // the fields that show them are left out of the comparison.
    property var skips: []
    readonly property string folder: testHost.tempPath("scenes")
    property Component settings: Component { SettingsWindow { okuSettings: gOkuSettings } }
    Component.onCompleted: {
        gOkuSettings.outputDir = folder + "/Recordings"
        gOkuSettings.exportedDir = folder + "/Recordings/Exported"
        gOkuSettings.aiModelDir = folder + "/Speech Models"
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
            scene.measure.start()
        }
    }
    // The three folder fields of the first tab, from the first one's top to the last one's
    // bottom, once the tab is laid out.
    property Timer measure: Timer {
        interval: 300
        onTriggered: {
            const general = scene.windows[0].contentItem
            const first = Tools.find(general, "outputDirField")
            const last = Tools.find(general, "aiModelDirField")
            const top = first.mapToItem(general, 0, 0)
            const bottom = last.mapToItem(general, last.width, last.height)
            scene.skips = [[top.x, top.y, bottom.x - top.x, bottom.y - top.y]]
        }
    }
}
