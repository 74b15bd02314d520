import QtQuick
import korvanta_core
import KorvantaUtilsUI
import "SceneTools.js" as Tools

// The history window with rows with and without a thumbnail and a long name, and each of its
// three boxes.
QtObject {
    id: scene
    property var windows: []
    property var model: null
    // The test's own temporary folder: no path shows in these pictures.
    readonly property string folder: testHost.tempPath("scenes")
    property Component modelComponent: Component { HistoryListModel {} }
    property Component history: Component {
        HistoryProjectWindow { checkProjectResourcesExist: path => false }
    }
    Component.onCompleted: {
        const projects = [
            { id: "meeting", name: "Team meeting", minute: 1, thumbnail: false },
            { id: "walkthrough", name: "Product walkthrough with the new export dialog and every one of its settings explained",
              minute: 2, thumbnail: true },
            { id: "demo", name: "Demo", minute: 3, thumbnail: true }
        ]
        model = modelComponent.createObject(scene, { storagePath: scene.folder + "/history" })
        model.clear()
        for (const p of projects) {
            const path = scene.folder + "/projects/" + p.id + ".korvanta"
            const project = { version: "1.0", sessionId: p.id, projectName: p.name,
                              startTime: "2026-03-01T10:0" + p.minute + ":00Z" }
            if (p.thumbnail)
                project.thumbnailPath = scene.folder + "/projects/" + p.id + ".png"
            testHost.writeFile(path, JSON.stringify(project))
            if (p.thumbnail)
                testHost.writeImage(project.thumbnailPath, 160, 90, p.id === "demo" ? "#3B76FF" : "#61C0A0")
            model.addHistory(path)
        }
        const made = []
        for (let i = 0; i < 3; ++i) {
            const w = history.createObject(null, { historyListModel: model, x: 40 + 30 * i, y: 40 + 30 * i })
            w.show()
            made.push(w)
        }
        // The window alone, the error of a missing project, the refusal of a project being
        // edited, and the confirmation of a deletion.
        made[1].openProject(scene.folder + "/projects/demo.korvanta")
        Tools.find(made[2].contentItem, "editingPopup").open()
        histories = made
    }
    property var histories: []
    // The confirmation is asked for once the history windows stand, as a user would.
    property Timer asker: Timer {
        interval: 300
        running: true
        onTriggered: {
            scene.histories[0].requestDeletion(scene.folder + "/projects/meeting.korvanta")
            const confirm = Tools.find(scene.histories[0], "confirmBox")
            scene.windows = scene.histories.concat([confirm])
        }
    }
}
