import QtQuick
import KorvantaUtilsUI
import "SceneTools.js" as Tools

// The update dialog in its four states; the turning picture of "checking" is not compared.
QtObject {
    id: scene
    property var windows: []
    property var skips: []
    property Component dialog: Component { CheckUpdateDialog { autoCheck: false } }
    Component.onCompleted: {
        const states = [
            { checkState: 0 },
            { checkState: 1, newVersion: "2.0.1", newUrl: "https://korvanta.example/get",
              newContent: "Faster export, smoother zoom steps and subtitles in ten languages." },
            { checkState: 2 },
            { checkState: 3 }
        ]
        const made = []
        for (let i = 0; i < states.length; ++i) {
            const properties = states[i]
            properties.x = 40 + 30 * i
            properties.y = 40 + 30 * i
            const w = dialog.createObject(null, properties)
            w.show()
            made.push(w)
        }
        windows = made
    }
    // Where the turning picture lies, once the dialogs are laid out.
    property Timer measure: Timer {
        interval: 500
        running: true
        onTriggered: {
            const checking = scene.windows[0]
            const waiting = Tools.find(checking.contentItem, "waiting")
            const p = waiting.mapToItem(checking.contentItem, 0, 0)
            scene.skips = [[p.x, p.y, waiting.width, waiting.height]]
        }
    }
}
