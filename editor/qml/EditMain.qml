import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import KorvantaUtilsUI
import korvanta_core
import KorvantaEditor 1.0
import Toou2D 1.0
import "InfoEvent/InfoEdit.js" as InfoEdit

// The editor's one main window: frame and shadow, header, preview, right panel, tool bar and
// timeline; it saves the project after every change of the undo history.
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"

    property alias globalEditMetadata: editMetadata
    readonly property bool framed: visibility !== Window.Maximized && visibility !== Window.FullScreen
    readonly property int frameMargin: framed ? 16 : 0
    // Set after a save failed and its box was shown; a later successful save clears it.
    property bool saveFailureShown: false

    title: qsTr("Korvanta Editor")
    width: 1192
    height: 718
    minimumWidth: 1192
    minimumHeight: 718
    flags: Qt.FramelessWindowHint | Qt.Window | Qt.WindowMinimizeButtonHint
           | Qt.WindowMaximizeButtonHint | Qt.WindowSystemMenuHint | Qt.NoDropShadowWindowHint
    color: "transparent"
    // Already centred when it is first shown: until its first frame, a window shows what lay
    // beneath the place it was mapped at, and at the default place that was the other monitor.
    // The completion handler sets them again, which ends these bindings.
    x: screen ? screen.virtualX + (screen.width - width) / 2 : 0
    y: screen ? screen.virtualY + (screen.height - height) / 2 : 0
    visible: true

    function pauseVideoForDialog() {
        if (!KorvantaEditor.pause)
            KorvantaEditor.togglePause()
    }

    // Writes the project file; a failure is shown once, until a save succeeds again.
    function saveProject() {
        if (editMetadata.saveToJson()) {
            saveFailureShown = false
            return true
        }
        console.warn("[QML] project save failed:", KorvantaEditor.metadataPath())
        if (!saveFailureShown) {
            saveFailureShown = true
            showMessageBox(saveErrorDialog)
        }
        return false
    }

    // Through the visible property: this window applies its child windows' declared visibility
    // when it is shown, which would hide a box that was only shown. Centred on this window, not
    // where the window manager puts new windows (over the window buttons).
    function showMessageBox(box) {
        box.visible = true
        box.showWindowCenter(mainWindow)
        box.raise()
    }

    // The entries a native menu bar holds elsewhere; here the header's glyph button opens them.
    function openSystemMenu(anchorItem) {
        systemMenu.openEntriesMenu(anchorItem)
    }

    MacSystemMenu {
        id: systemMenu
        objectName: "systemMenu"
        parentWindow: mainWindow
        historyListModel: KorvantaEditor.historyListModel()
        checkProjectResourcesExist: function(filePath) {
            return KorvantaEditor.checkProjectResourcesExist(filePath)
        }
        onSubWindowActivated: mainWindow.pauseVideoForDialog()
    }

    T2DWorld {
        appStartupTheme: "Light"
        appThemePaths: ["qrc:/KorvantaUtilsUI/themes/"]
    }
    FontLoader { id: semibold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: light; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: regular; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }

    background: Item {
        Rectangle {
            id: shadowSource
            anchors.fill: panel
            anchors.margins: 2
            radius: 12
            color: "black"
            visible: false
        }
        DropShadow {
            objectName: "windowShadow"
            anchors.fill: shadowSource
            source: shadowSource
            visible: mainWindow.framed
            color: Qt.rgba(0, 0, 0, 0.55)
            radius: 14
            samples: 29
            transparentBorder: true
        }
        Rectangle {
            id: panel
            objectName: "windowPanel"
            anchors.fill: parent
            anchors.margins: mainWindow.frameMargin
            color: OkuTheme.backgroundColor
            radius: mainWindow.framed ? 8 : 0
            border.width: mainWindow.framed ? 1 : 0
            border.color: OkuTheme.borderColor
        }
    }

    EditMetadata {
        id: editMetadata
    }

    Shortcut {
        sequences: [StandardKey.Undo]
        context: Qt.WindowShortcut
        onActivated: UndoManager.undo()
    }
    Shortcut {
        sequences: [StandardKey.Redo]
        context: Qt.WindowShortcut
        onActivated: UndoManager.redo()
    }
    Shortcut {
        sequence: "Space"
        context: Qt.WindowShortcut
        onActivated: KorvantaEditor.togglePause()
    }

    Connections {
        target: KorvantaEditor
        function onUpdateRealTime(timeMs) {
            timelinePanel.currentPosition = timeMs
        }
    }
    Connections {
        target: UndoManager
        function onIndexChanged() {
            // A new function object each time: n changes give n saves.
            Qt.callLater(function() { mainWindow.saveProject() })
        }
    }
    Connections {
        target: typeof gRecordClient !== "undefined" ? gRecordClient : null
        ignoreUnknownSignals: true
        function onActivateWindowRequested() {
            mainWindow.raise()
            mainWindow.requestActivate()
        }
        function onHistoryListChanged() {
            if (KorvantaEditor.isProjectOpen())
                KorvantaEditor.historyListModel().load()
        }
    }
    Connections {
        target: timelinePanel
        function onTrackItemClicked(trackId, delegateModelItem, canDelete) {
            if (rightPanel.item)
                rightPanel.item.setTrackSettingPage(trackId, delegateModelItem, canDelete)
        }
        function onTrackItemRemoved(trackId, index) {
            if (rightPanel.item)
                rightPanel.item.trackItemRemoved(trackId, index)
        }
    }

    EditMainHeader {
        id: mainHeader
        x: mainWindow.frameMargin
        y: mainWindow.frameMargin
        width: mainWindow.width - 2 * mainWindow.frameMargin
        height: 48
    }
    Rectangle {
        x: mainWindow.frameMargin
        y: mainHeader.y + mainHeader.height
        width: mainWindow.width - 2 * mainWindow.frameMargin
        height: 1
        color: OkuTheme.aideLowColor
    }

    ColumnLayout {
        id: mainiLayout
        anchors.fill: parent
        anchors.leftMargin: 10 + mainWindow.frameMargin
        anchors.rightMargin: 10 + mainWindow.frameMargin
        anchors.bottomMargin: 10 + mainWindow.frameMargin
        anchors.topMargin: mainWindow.frameMargin + 48 + 11
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                PreviewAreaTopBar {
                    id: topToolbar
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.preferredHeight: 50
                }
                PreviewArea {
                    id: previewArea
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
            Loader {
                id: rightPanel
                objectName: "rightPanel"
                Layout.preferredWidth: 360
                Layout.fillHeight: true
                active: false
                sourceComponent: Component {
                    RightPanel {}
                }
            }
        }
        EditCenterToolBar {
            id: editCenterToolBar
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            timelinePanel: timelinePanel
            rightPanelToolWidth: rightPanel.width
        }
        TimelinePanel {
            id: timelinePanel
            objectName: "timelinePanel"
            Layout.fillWidth: true
            Layout.preferredHeight: fittingHeight
            showCameraTrack: editCenterToolBar.cameraLayoutChecked
            showZoomTrack: editCenterToolBar.autoZoomChecked
            Behavior on Layout.preferredHeight {
                NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
            }
        }
    }

    OkuWindowResizeBorder {
        targetWindow: mainWindow
        enabled: mainWindow.framed
    }

    OkuMessageBox {
        id: openProjectErrorDialog
        objectName: "openProjectErrorDialog"
        messageText: qsTr("Project Error")
        subMessageText: qsTr("Failed to open project. The project file may be corrupted or resources are missing.")
        acceptText: qsTr("OK")
        cancelButtonVisible: false
        onAccepted: Qt.quit()
        onRejected: Qt.quit()
        onMessageClosed: Qt.quit()
    }

    OkuMessageBox {
        id: saveErrorDialog
        objectName: "saveErrorDialog"
        messageText: qsTr("Could not save the project")
        subMessageText: qsTr("Your latest changes are not saved. Check that the project's folder still exists and that the disk has free space.")
        acceptText: qsTr("OK")
        cancelButtonVisible: false
    }

    Component.onCompleted: {
        OkuTheme.currentTheme = 1
        if (screen) {
            x = screen.virtualX + (screen.width - width) / 2
            y = screen.virtualY + (screen.height - height) / 2
        }
        showMaximized()
        if (!projectOpenSuccess) {
            InfoEdit.infoFailedOpen()
            showMessageBox(openProjectErrorDialog)
            return
        }
        editMetadata.init(KorvantaEditor)
        timelinePanel.initTimeline()
        KorvantaEditor.historyListModel().historyRemoved.connect(function(filePath) {
            if (typeof gRecordClient !== "undefined" && gRecordClient)
                gRecordClient.notifyHistoryListChanged()
        })
        editCenterToolBar.cameraLayoutChecked = globalEditMetadata.cameraValid
        rightPanel.active = true
    }
}
