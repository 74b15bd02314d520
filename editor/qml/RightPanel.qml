import QtQuick
import QtQuick.Controls
import KorvantaUtilsUI
import KorvantaEditor 1.0
import korvanta_core 1.0
import "SettingPanel"
import "Popup"
import "InfoEvent/InfoEdit.js" as InfoEdit

// The settings panel at the right of the editor: six setting pages chosen from a tab strip and
// three pages for the timeline element that was clicked. Every page changes the project through
// funcSetting, which applies a value first and then records it for undo.
Item {
    id: rootSettingPanel

    enum SettingType {
        Area,
        Mouse,
        Camera,
        Subtitle,
        Audio,
        Effect,
        SliceEdit,
        ZoomEdit,
        CameraEdit
    }

    property int typeTabSelIndex: -1
    property int typeTabSelIndexOld: -1
    property string trackId: ""
    property bool trackCanDelete: true
    property var trackModelItem: null
    // The shown element's id: rows of the track shift when an element before it goes.
    property string trackElementId: ""
    // Taken once: a caption made later does not enable the tab.
    property bool subtitleTabEnabled: false

    readonly property var tabs: [
        { type: RightPanel.SettingType.Area, glyph: "\ue61b", tip: qsTr("Background") },
        { type: RightPanel.SettingType.Mouse, glyph: "\ue61d", tip: qsTr("Cursor") },
        { type: RightPanel.SettingType.Camera, glyph: "\ue61c", tip: qsTr("Camera") },
        { type: RightPanel.SettingType.Subtitle, glyph: "\ue61a", tip: qsTr("Captions") },
        { type: RightPanel.SettingType.Audio, glyph: "\ue61f", tip: qsTr("Audio") },
        { type: RightPanel.SettingType.Effect, glyph: "\ue620", tip: qsTr("Animations") }
    ]

    width: 360

    function isTrackPage(type) {
        return type === RightPanel.SettingType.SliceEdit || type === RightPanel.SettingType.ZoomEdit
               || type === RightPanel.SettingType.CameraEdit
    }

    function trackPageOf(id) {
        switch (id) {
        case "video": return RightPanel.SettingType.SliceEdit
        case "zoom": return RightPanel.SettingType.ZoomEdit
        case "camera": return RightPanel.SettingType.CameraEdit
        }
        return -1
    }

    function tabEnabled(type) {
        switch (type) {
        case RightPanel.SettingType.Camera: return globalEditMetadata.cameraValid
        case RightPanel.SettingType.Subtitle: return subtitleTabEnabled
        case RightPanel.SettingType.Audio: return globalEditMetadata.audioValid
        }
        return true
    }

    function sendTabEvent(type) {
        switch (type) {
        case RightPanel.SettingType.Subtitle: InfoEdit.clickCaption(); break
        case RightPanel.SettingType.Audio: InfoEdit.clickAudioEdit(); break
        case RightPanel.SettingType.Effect: InfoEdit.clickAnimationEdit(); break
        }
    }

    function setTrackSettingPage(id, modelItem, canDelete) {
        const page = trackPageOf(id)
        if (page < 0)
            return
        if (!isTrackPage(typeTabSelIndex))
            typeTabSelIndexOld = typeTabSelIndex
        trackId = id
        trackCanDelete = canDelete
        trackModelItem = modelItem
        trackElementId = modelItem ? modelItem.elementId : ""
        typeTabSelIndex = page
    }

    function trackItemRemoved(id, index) {
        if (id !== trackId || trackPageOf(id) < 0)
            return
        if (trackModelItem !== null && trackModelItem !== undefined && timelinePanel.hasTrackElement(id, trackElementId))
            return
        typeTabSelIndex = typeTabSelIndexOld
        trackId = ""
        trackModelItem = null
        trackElementId = ""
    }

    QtObject {
        id: funcSetting

        // The value at the press of a slider.
        property var tempValue: null

        function same(a, b) {
            if (a !== null && b !== null && typeof a === "object" && typeof b === "object"
                    && a.x !== undefined && b.x !== undefined)
                return a.x === b.x && a.y === b.y
            return a === b
        }

        // A timeline element is recorded by its track and id, so that its steps outlive a
        // removal and restoring of the element; each gesture stays one step of its own.
        function recordElement(text, changes) {
            const elementId = trackModelItem.elementId
            UndoManager.beginMacro(text)
            for (let i = 0; i < changes.length; ++i)
                UndoManager.pushTrackElementProperty(trackId, elementId, changes[i][0], changes[i][1], changes[i][2])
            UndoManager.endMacro()
        }

        function handleUndoStep(isStart, key, value, objEditData) {
            if (isStart) {
                tempValue = value
                return
            }
            if (same(tempValue, value))
                return
            console.debug("push undo change:", key, tempValue, value)
            if (objEditData)
                recordElement(key, [[key, tempValue, value]])
            else
                UndoManager.pushPropertyChange(globalEditMetadata, key, tempValue, value)
        }

        function dragProject(name, key, newValue, isChanging) {
            console.debug(name + ":", globalEditMetadata[key], newValue)
            globalEditMetadata[key] = newValue
            if (isChanging !== undefined)
                handleUndoStep(isChanging, key, newValue)
        }

        function dragElement(name, key, newValue, isChanging) {
            if (!trackModelItem)
                return
            console.debug(name + ":", trackModelItem[key], newValue)
            trackModelItem[key] = newValue
            if (isChanging !== undefined)
                handleUndoStep(isChanging, key, newValue, trackModelItem)
        }

        function changeProject(name, key, newValue) {
            const oldValue = globalEditMetadata[key]
            console.debug(name + ":", oldValue, newValue)
            if (same(oldValue, newValue))
                return
            globalEditMetadata[key] = newValue
            UndoManager.pushPropertyChange(globalEditMetadata, key, oldValue, newValue)
        }

        function changeElement(name, key, newValue) {
            if (!trackModelItem)
                return
            const oldValue = trackModelItem[key]
            console.debug(name + ":", oldValue, newValue)
            if (same(oldValue, newValue))
                return
            trackModelItem[key] = newValue
            recordElement(name, [[key, oldValue, newValue]])
        }

        function setBackgroundImagePath(gridview, idxSel) {
            const oldIndex = gridview.selItemIndex
            const oldType = globalEditMetadata.backgroundType
            console.debug("setBackgroundImagePath:", oldIndex, idxSel)
            gridview.selItemIndex = idxSel
            globalEditMetadata.backgroundType = EditMetadata.Wallpaper
            UndoManager.beginMacro("setBackgroundImagePath:" + idxSel)
            UndoManager.pushPropertyChange(gridview, "selItemIndex", oldIndex, idxSel)
            UndoManager.pushPropertyChange(globalEditMetadata, "backgroundType", oldType, EditMetadata.Wallpaper)
            UndoManager.endMacro()
        }

        function setBackgroundColor(gridview, idxSel, colorSel) {
            const oldIndex = gridview.selItemIndex
            const oldColor = gridview.selItemColor
            const oldType = globalEditMetadata.backgroundType
            console.debug("setBackgroundColor:", oldIndex, oldColor, idxSel, colorSel)
            gridview.selItemIndex = idxSel
            gridview.selItemColor = colorSel
            globalEditMetadata.backgroundType = EditMetadata.Color
            UndoManager.beginMacro("setBackgroundColor:" + idxSel)
            UndoManager.pushPropertyChange(gridview, "selItemColor", oldColor, colorSel)
            UndoManager.pushPropertyChange(gridview, "selItemIndex", oldIndex, idxSel)
            UndoManager.pushPropertyChange(globalEditMetadata, "backgroundType", oldType, EditMetadata.Color)
            UndoManager.endMacro()
        }

        function setBackgroundLocalImage(newValue) {
            const oldPath = globalEditMetadata.backgroundImagePath
            const oldType = globalEditMetadata.backgroundType
            console.debug("setBackgroundLocalImage:", oldPath, newValue)
            if (oldPath === newValue && oldType === EditMetadata.Image)
                return
            globalEditMetadata.backgroundImagePath = newValue
            globalEditMetadata.backgroundType = EditMetadata.Image
            UndoManager.beginMacro("setBackgroundLocalImage")
            UndoManager.pushPropertyChange(globalEditMetadata, "backgroundImagePath", oldPath, newValue)
            UndoManager.pushPropertyChange(globalEditMetadata, "backgroundType", oldType, EditMetadata.Image)
            UndoManager.endMacro()
        }

        function setPadding(newValue, isChanging) { dragProject("setPadding", "padding", newValue, isChanging) }
        function setRoundCorner(newValue, isChanging) { dragProject("setRoundCorner", "roundCorner", newValue, isChanging) }
        function setShowCursor(newValue) { changeProject("setShowCursor", "showCursor", newValue) }
        function setCursorSize(newValue, isChanging) { dragProject("setCursorSize", "cursorSize", newValue, isChanging) }

        function setCursorStyle(gridview, idxSel) {
            const oldIndex = gridview.selItemIndex
            console.debug("setCursorStyle:", oldIndex, idxSel)
            gridview.selItemIndex = idxSel
            UndoManager.pushPropertyChange(gridview, "selItemIndex", oldIndex, idxSel)
        }

        function setShowCamera(newValue) { changeProject("setShowCamera", "showCamera", newValue) }
        function setCameraPosType(newValue) { changeProject("setCameraPosType", "cameraPosType", newValue) }

        function setCameraPos(newValue) {
            const oldType = globalEditMetadata.cameraPosType
            const oldPos = globalEditMetadata.cameraPos
            console.debug("setCameraPos:", oldPos, newValue)
            globalEditMetadata.cameraPos = newValue
            globalEditMetadata.cameraPosType = 9
            UndoManager.beginMacro("setCameraPos")
            UndoManager.pushPropertyChange(globalEditMetadata, "cameraPosType", oldType, 9)
            UndoManager.pushPropertyChange(globalEditMetadata, "cameraPos", oldPos, newValue)
            UndoManager.endMacro()
        }

        function setCameraSize(newValue, isChanging) { dragProject("setCameraSize", "cameraSize", newValue, isChanging) }
        function setCameraRoundCorner(newValue, isChanging) {
            dragProject("setCameraRoundCorner", "cameraRoundCorner", newValue, isChanging)
        }
        function setCameraMirror(newValue) { changeProject("setCameraMirror", "cameraMirror", newValue) }
        function setShowSubtitle(newValue) { changeProject("setShowSubtitle", "showSubtitle", newValue) }
        function setSubtitleFontSize(newValue, isChanging) {
            dragProject("setSubtitleFontSize", "subtitleFontSize", newValue, isChanging)
        }
        function setMuteSystem(newValue) { changeProject("setMuteSystem", "muteSystem", newValue) }
        function setMuteMicro(newValue) { changeProject("setMuteMicro", "muteMicro", newValue) }
        function setScreenAnimStyle(newValue) { changeProject("setScreenAnimStyle", "screenAnimationStyle", newValue) }
        function setCursorAnimStyle(newValue) { changeProject("setCursorAnimStyle", "cursorAnimationStyle", newValue) }

        function setSliceEditerSpeed(newValue, isChanging) {
            if (isChanging === undefined || isChanging) {
                console.debug("setSliceEditerSpeed start:", newValue)
                return
            }
            console.debug("setSliceEditerSpeed end:", newValue)
            if (trackModelItem)
                timelinePanel.setVideoTrackItemSpeed(trackModelItem, newValue)
        }

        function setZoomEditerActive(newValue) { changeElement("setZoomEditerActive", "isActive", newValue) }
        function setZoomEditerScale(newValue, isChanging) { dragElement("setZoomEditerScale", "zooms", newValue, isChanging) }
        function setCameraEditerPosType(newValue) { changeElement("setCameraEditerPosType", "posType", newValue) }

        function setCameraEditerPos(newValue) {
            if (!trackModelItem)
                return
            const oldType = trackModelItem.posType
            const oldPos = trackModelItem.position
            console.debug("setCameraEditerPos:", oldPos, newValue)
            trackModelItem.position = newValue
            trackModelItem.posType = 9
            recordElement("setCameraEditerPos", [["posType", oldType, 9], ["position", oldPos, newValue]])
        }

        function setCameraEditerSize(newValue, isChanging) { dragElement("setCameraEditerSize", "size", newValue, isChanging) }
        function setCameraEditerRoundCorner(newValue, isChanging) {
            dragElement("setCameraEditerRoundCorner", "roundCorner", newValue, isChanging)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "#FFF7F7F7"
        border.width: 1
        border.color: OkuTheme.popupSplitLineColor
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "#0FA1BBFF"
        }
    }

    Row {
        anchors.fill: parent

        Item {
            width: 60
            height: parent.height

            Column {
                objectName: "tabStrip"
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10

                Repeater {
                    model: rootSettingPanel.tabs
                    delegate: MImage {
                        id: tab
                        required property var modelData
                        readonly property bool tabOn: rootSettingPanel.tabEnabled(modelData.type)
                        readonly property bool shown: rootSettingPanel.typeTabSelIndex === modelData.type
                        objectName: "tab" + modelData.type
                        width: 40
                        height: 40
                        enabled: tabOn
                        enableMouse: tabOn
                        normalImage: shown ? "qrc:/images/edit-img-hover.png" : ""
                        hoverImage: "qrc:/images/edit-img-hover.png"
                        pressImage: "qrc:/images/edit-img-hover.png"
                        disableImage: ""

                        OkuFontText {
                            anchors.fill: parent
                            text: tab.modelData.glyph
                            font.pixelSize: 32
                            color: !tab.tabOn ? OkuTheme.contrastAltLowColor
                                              : tab.shown ? OkuTheme.textColor : OkuTheme.textAltMediumColor
                        }
                        OkuToolTip {
                            y: tab.height + 4
                            visible: tab.tabOn && tab.containsMouse
                            text: tab.modelData.tip
                        }
                        onClicked: {
                            rootSettingPanel.typeTabSelIndex = modelData.type
                            rootSettingPanel.sendTabEvent(modelData.type)
                        }
                    }
                }
            }
        }

        Rectangle {
            y: 10
            width: 1
            height: parent.height - 20
            color: OkuTheme.splitLineColor
        }

        Flickable {
            id: flickableContent
            objectName: "flickableContent"
            width: parent.width - 61
            height: parent.height - 20
            y: 10
            clip: true
            contentWidth: width
            contentHeight: pages.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: OkuScrollBar {
                policy: ScrollBar.AlwaysOn
                rightPadding: 2
                visible: flickableContent.contentHeight > flickableContent.height
            }

            Column {
                id: pages
                x: 10
                width: flickableContent.width - 26

                AreaSettingPanel {
                    objectName: "areaPage"
                    width: parent.width
                    visible: rootSettingPanel.typeTabSelIndex === RightPanel.SettingType.Area
                }
                MouseSettingPanel {
                    objectName: "mousePage"
                    width: parent.width
                    visible: rootSettingPanel.typeTabSelIndex === RightPanel.SettingType.Mouse
                }
                CameraSettingPanel {
                    objectName: "cameraPage"
                    width: parent.width
                    visible: rootSettingPanel.typeTabSelIndex === RightPanel.SettingType.Camera
                }
                SubtitleSettingPanel {
                    objectName: "subtitlePage"
                    settingPanelHeight: flickableContent.height
                    width: parent.width
                    visible: rootSettingPanel.typeTabSelIndex === RightPanel.SettingType.Subtitle
                }
                AudioSettingPanel {
                    objectName: "audioPage"
                    width: parent.width
                    visible: rootSettingPanel.typeTabSelIndex === RightPanel.SettingType.Audio
                }
                EffectSettingPanel {
                    objectName: "effectPage"
                    width: parent.width
                    visible: rootSettingPanel.typeTabSelIndex === RightPanel.SettingType.Effect
                }

                Repeater {
                    model: [
                        { type: RightPanel.SettingType.SliceEdit, page: sliceEditer },
                        { type: RightPanel.SettingType.ZoomEdit, page: zoomEditer },
                        { type: RightPanel.SettingType.CameraEdit, page: cameraEditer }
                    ]
                    delegate: Loader {
                        required property var modelData
                        objectName: "trackPageLoader" + modelData.type
                        width: pages.width
                        active: rootSettingPanel.typeTabSelIndex === modelData.type
                        visible: active
                        sourceComponent: modelData.page
                    }
                }
            }
        }
    }

    Component {
        id: sliceEditer
        SliceEditerPanel {
            objectName: "slicePage"
            settingPanelHeight: flickableContent.height
            onClickBack: rootSettingPanel.typeTabSelIndex = rootSettingPanel.typeTabSelIndexOld
        }
    }
    Component {
        id: zoomEditer
        ZoomEditerPanel {
            objectName: "zoomPage"
            settingPanelHeight: flickableContent.height
            onClickBack: rootSettingPanel.typeTabSelIndex = rootSettingPanel.typeTabSelIndexOld
        }
    }
    Component {
        id: cameraEditer
        CameraEditerPanel {
            objectName: "cameraEditPage"
            settingPanelHeight: flickableContent.height
            onClickBack: rootSettingPanel.typeTabSelIndex = rootSettingPanel.typeTabSelIndexOld
        }
    }

    CustomCameraDialog {
        id: customCameraDialog
        objectName: "customCameraDialog"
        property var customCallback: null
        radiusModalBg: 4
        widthModalBg: mainiLayout.width
        heightModalBg: mainiLayout.height
        onApplyCustomLayout: pos => {
            if (customCallback)
                customCallback(pos)
        }
    }

    Component.onCompleted: {
        const generator = KorvantaEditor.subtitleGenerator()
        subtitleTabEnabled = generator ? generator.subtitleFeatureAvailable : false
        typeTabSelIndex = RightPanel.SettingType.Area
    }
}
