import QtQuick
import QtQuick.Layouts
import korvanta_core 1.0
import KorvantaUtilsUI
import KorvantaEditor 1.0
import "../../../../editor/qml"

// The timeline and the centre tool bar wired as the editor's main window wires them, over a
// project that the test opens.
Rectangle {
    id: mainWindow

    property alias globalEditMetadata: editMetadata
    property alias timelinePanel: timelinePanel
    property alias editCenterToolBar: editCenterToolBar

    width: 1200
    height: 330
    color: "white"

    function pauseVideoForDialog() {
        if (!KorvantaEditor.pause)
            KorvantaEditor.togglePause();
    }

    // Opens a project as the editor does after its splash; false when it fails.
    function open(path) {
        KorvantaEditor.closeProject();
        UndoManager.clear();
        if (!KorvantaEditor.openProject(path))
            return false;
        fixture.watchSaves();
        editMetadata.init(KorvantaEditor);
        timelinePanel.initTimeline();
        editCenterToolBar.cameraLayoutChecked = editMetadata.cameraValid;
        return true;
    }

    EditMetadata {
        id: editMetadata
    }

    // The fonts the editor registers at start-up.
    FontLoader { id: semibold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/iconfont.ttf" }

    // The editor shows dark text on white.
    Component.onCompleted: OkuTheme.currentTheme = 1

    Connections {
        target: KorvantaEditor
        function onUpdateRealTime(timeMs) { timelinePanel.currentPosition = timeMs; }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 0
        EditCenterToolBar {
            id: editCenterToolBar
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            timelinePanel: timelinePanel
            rightPanelToolWidth: 360
        }
        TimelinePanel {
            id: timelinePanel
            Layout.fillWidth: true
            Layout.preferredHeight: fittingHeight
            showCameraTrack: editCenterToolBar.cameraLayoutChecked
            showZoomTrack: editCenterToolBar.autoZoomChecked
        }
        Item { Layout.fillHeight: true }
    }
}
