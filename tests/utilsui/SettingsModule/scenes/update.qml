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
        const skipped = []
        for (let i = 0; i < states.length; ++i) {
            const properties = states[i]
            properties.x = 40 + 30 * i
            properties.y = 40 + 30 * i
            const w = dialog.createObject(null, properties)
            w.show()
            made.push(w)
            const waiting = Tools.find(w.contentItem, "waiting")
            if (i === 0) {
                const p = waiting.mapToItem(w.contentItem, 0, 0)
                skipped.push(Qt.rect(p.x, p.y, waiting.width, waiting.height))
            } else {
                skipped.push(Qt.rect(0, 0, 0, 0))
            }
        }
        skips = skipped
        windows = made
    }
}
