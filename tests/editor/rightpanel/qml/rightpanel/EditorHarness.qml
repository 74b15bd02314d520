import QtQuick
import korvanta_core 1.0
import KorvantaUtilsUI
import KorvantaEditor 1.0
import Toou2D 1.0

// What the main window gives the right panel: the project's editing item, the preview, the
// main column's size, a pause for dialogs and a timeline that applies element edits and the
// undo manager's element requests to the project's list models, recording as the timeline does.
Item {
    id: mainiLayout

    property alias panel: loader.item
    readonly property alias metadata: globalEditMetadata
    readonly property alias timeline: timelinePanel
    property int dialogPauses: 0
    // The real timeline panel, where a test wants the tracks' own edits (re-timing and all).
    property bool realTimeline: false
    readonly property alias realTimelinePanel: realTimelineLoader.item

    width: 1192
    height: 718

    EditMetadata {
        id: globalEditMetadata
    }

    // As the editor's start-up and main window do: the glyph font and the light theme, the
    // window buttons' theme among it.
    FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/iconfont.ttf" }
    Component.onCompleted: OkuTheme.currentTheme = 1
    T2DWorld {
        appStartupTheme: "Light"
        appThemePaths: ["qrc:/KorvantaUtilsUI/themes/"]
    }

    PreviewOutput {
        id: preview
        x: 10
        y: 10
        width: 800
        height: 450
        outputType: PreviewOutput.OutputType_Playback
    }

    QtObject {
        id: mainWindow
        readonly property int width: mainiLayout.width
        readonly property int height: mainiLayout.height
        function pauseVideoForDialog() {
            mainiLayout.dialogPauses += 1
            if (!KorvantaEditor.pause)
                KorvantaEditor.togglePause()
        }
    }

    // The delegates' model objects, as the timeline's delegates hand them to the panel.
    Repeater {
        id: sliceItems
        delegate: Item { property var modelItem: model }
    }
    Repeater {
        id: zoomItems
        delegate: Item { property var modelItem: model }
    }
    Repeater {
        id: cameraItems
        delegate: Item { property var modelItem: model }
    }

    QtObject {
        id: timelinePanel

        property var speedCalls: []
        // The play head, which the main window moves with the preview's time.
        property int currentPosition: 0

        function modelOf(trackId) {
            return trackId === "video" ? globalEditMetadata.videoClipListModel
                 : trackId === "zoom" ? globalEditMetadata.zoomEventListModel
                 : trackId === "camera" ? globalEditMetadata.cameraClipListModel : null
        }
        function rowOf(trackId, elementId) {
            const model = modelOf(trackId)
            for (let i = 0; model && i < model.rowCount(); ++i) {
                if (model.get(i).elementId === elementId)
                    return i
            }
            return -1
        }
        function setVideoTrackItemSpeed(item, speed) {
            speedCalls.push(speed)
            if (mainiLayout.realTimeline)
                return realTimelineLoader.item.setVideoTrackItemSpeed(item, speed)
            const old = item.speed
            if (old === speed)
                return
            UndoManager.beginMacro("Set Track Item Speed")
            item.speed = speed
            UndoManager.pushTrackElementProperty("video", item.elementId, "speed", old, speed)
            UndoManager.endMacro()
        }
        function setTrackAllItemProperty(trackId, name, value) {
            if (mainiLayout.realTimeline)
                return realTimelineLoader.item.setTrackAllItemProperty(trackId, name, value)
            const model = modelOf(trackId)
            UndoManager.beginMacro("setTrackAllItemProperty")
            for (let i = 0; i < model.rowCount(); ++i) {
                const element = model.get(i)
                if (element[name] === value)
                    continue
                model.setProperty(i, name, value)
                UndoManager.pushTrackElementProperty(trackId, element.elementId, name, element[name], value)
            }
            UndoManager.endMacro()
        }
        function hasTrackElement(trackId, elementId) {
            return rowOf(trackId, elementId) >= 0
        }
        function removeTrackItem(trackId, item) {
            if (mainiLayout.realTimeline)
                return realTimelineLoader.item.removeTrackItem(trackId, item)
            const index = rowOf(trackId, item.elementId)
            const model = modelOf(trackId)
            const data = model.get(index)
            model.remove(index)
            UndoManager.pushRemoveTrackElement(trackId, data.elementId, data, index)
            mainiLayout.panel.trackItemRemoved(trackId, index)
        }
    }

    // The real panel's tracks apply the undo manager's element requests themselves.
    Connections {
        target: UndoManager
        enabled: !mainiLayout.realTimeline
        function onRequestSetElementProperty(trackId, elementId, propertyName, value) {
            const row = timelinePanel.rowOf(trackId, elementId)
            if (row >= 0)
                timelinePanel.modelOf(trackId).setProperty(row, propertyName, value)
        }
        function onRequestAddElement(trackId, elementData, insertIndex) {
            timelinePanel.modelOf(trackId).insert(insertIndex, elementData)
        }
        function onRequestRemoveElement(trackId, elementId) {
            const row = timelinePanel.rowOf(trackId, elementId)
            if (row >= 0)
                timelinePanel.modelOf(trackId).remove(row)
        }
    }

    Connections {
        target: KorvantaEditor
        function onUpdateRealTime(timeMs) { timelinePanel.currentPosition = timeMs }
    }

    Loader {
        id: realTimelineLoader
        x: 10
        y: 470
        width: 800
        height: 240
        active: false
        source: "qrc:/qml/TimelinePanel.qml"
    }

    // As the main window passes the timeline's removals on.
    Connections {
        target: realTimelineLoader.item
        function onTrackItemRemoved(trackId, index) { mainiLayout.panel.trackItemRemoved(trackId, index) }
    }

    Loader {
        id: loader
        x: mainiLayout.width - 370
        y: 10
        width: 360
        height: mainiLayout.height - 20
        active: false
        source: "qrc:/qml/RightPanel.qml"
    }

    // Clicked as a hand does it, over it first: a click alone leaves the last tab's hover on,
    // and that tab's tool tip, shown half a second later, covers the tab below it.
    function clickOver(test, item, x, y) {
        test.mouseMove(item, x, y)
        test.mouseClick(item, x, y)
    }

    function clickTab(test, type) {
        clickOver(test, test.findChild(panel, "tab" + type), 20, 20)
    }

    // The background page's shown sub-page, once its area has grown to it: the area grows in
    // steps of frames, which a loaded machine draws late.
    function waitForBackgroundSubPage(test) {
        const page = test.findChild(panel, "areaPage")
        const subPages = test.findChild(page, "bgSubPages")
        const sub = page.bgTabSelIndex
        const shown = test.findChild(page, ["gridViewBg", "gridViewColor", "localImageArea"][sub])
        test.tryVerify(() => shown.height > 0 && subPages.height === shown.height, 5000,
                       "sub-page " + sub + " in full: " + subPages.height + " of " + shown.height)
    }

    function showBackgroundSubPage(test, sub) {
        const page = test.findChild(panel, "areaPage")
        clickOver(test, test.findChild(page, "bgTab" + sub), 20, 16)
        test.compare(page.bgTabSelIndex, sub)
        waitForBackgroundSubPage(test)
    }

    function elementItem(trackId, row) {
        const repeater = trackId === "video" ? sliceItems : trackId === "zoom" ? zoomItems : cameraItems
        const item = repeater.itemAt(row)
        return item ? item.modelItem : null
    }

    // The open project's file.
    property string projectPath: ""

    // Opens a fresh project with these options (see the fixture), or the project file at
    // options.path again, and a fresh panel on it.
    function open(options) {
        close()
        const path = options && options.path ? options.path : fixture.makeProject(options || {})
        if (path === "" || !KorvantaEditor.openProject(path))
            return false
        projectPath = path
        preview.korvantaEditor = KorvantaEditor
        globalEditMetadata.init(KorvantaEditor)
        sliceItems.model = globalEditMetadata.videoClipListModel
        zoomItems.model = globalEditMetadata.zoomEventListModel
        cameraItems.model = globalEditMetadata.cameraClipListModel
        if (realTimeline) {
            realTimelineLoader.active = true
            realTimelineLoader.item.initTimeline()
        }
        loader.active = true
        return loader.status === Loader.Ready
    }

    function close() {
        loader.active = false
        realTimelineLoader.active = false
        sliceItems.model = null
        zoomItems.model = null
        cameraItems.model = null
        UndoManager.clear()
        timelinePanel.speedCalls = []
        timelinePanel.currentPosition = 0
        dialogPauses = 0
        if (KorvantaEditor.isProjectOpen())
            KorvantaEditor.closeProject()
    }
}
