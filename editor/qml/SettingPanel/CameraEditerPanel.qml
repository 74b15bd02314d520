import QtQuick
import KorvantaUtilsUI
import "../InfoEvent/InfoEdit.js" as InfoEdit

// One camera layout of the timeline: its place, size and corners; it can be deleted.
Column {
    id: cameraEditer

    property int settingPanelHeight: 0
    readonly property var clip: trackModelItem
    signal clickBack()

    spacing: 10

    EditerBackRow {
        id: backRow
        objectName: "backRow"
        text: qsTr("Close Camera editor")
        onClicked: {
            InfoEdit.clickReturn("CameraTrack")
            cameraEditer.clickBack()
        }
    }
    Column {
        id: editArea
        width: parent.width
        spacing: 10
        OkuText {
            text: qsTr("Camera position")
            font.pixelSize: OkuTheme.fontSizeSmall
        }
        CameraPositionGrid {
            objectName: "cameraPositionGrid"
            width: cameraEditer.width + 26
            current: cameraEditer.clip ? Number(cameraEditer.clip.posType) : -1
            onChosen: (cell, locationName) => {
                InfoEdit.resultCameraLocation(locationName, "Camera track")
                funcSetting.setCameraEditerPosType(cell)
            }
        }
        SettingBlueButton {
            objectName: "customButton"
            text: qsTr("Custom")
            onClicked: {
                InfoEdit.clickCustomCamera("Camera track")
                customCameraDialog.customCallback = function(pos) { funcSetting.setCameraEditerPos(pos) }
                mainWindow.pauseVideoForDialog()
                customCameraDialog.openDialog(cameraEditer.clip.size, cameraEditer.clip.position)
            }
        }
        SettingSliderRow {
            objectName: "cameraSizeRow"
            text: qsTr("Camera size")
            valueText: cameraEditer.clip ? cameraEditer.clip.size : ""
            from: 20
            to: 100
            stepSize: 1
            value: cameraEditer.clip ? cameraEditer.clip.size : 20
            onMoved: value => funcSetting.setCameraEditerSize(value)
            onDragged: isStart => {
                funcSetting.setCameraEditerSize(cameraEditer.clip.size, isStart)
                if (!isStart)
                    InfoEdit.clickCameraSize(String(cameraEditer.clip.size), "Camera track")
            }
        }
        SettingSliderRow {
            objectName: "cameraCornerRow"
            text: qsTr("Rounded corners")
            valueText: cameraEditer.clip ? cameraEditer.clip.roundCorner : ""
            from: 0
            to: 50
            stepSize: 1
            value: cameraEditer.clip ? cameraEditer.clip.roundCorner : 0
            onMoved: value => funcSetting.setCameraEditerRoundCorner(value)
            onDragged: isStart => {
                funcSetting.setCameraEditerRoundCorner(cameraEditer.clip.roundCorner, isStart)
                if (!isStart)
                    InfoEdit.clickCameraCorners(String(cameraEditer.clip.roundCorner), "Camera track")
            }
        }
    }
    Item {
        width: parent.width
        height: Math.max(32, cameraEditer.settingPanelHeight - backRow.height - editArea.height - 32 - 10
                             - 4 * cameraEditer.spacing)
    }
    EditerDeleteButton {
        objectName: "deleteButton"
        text: qsTr("Delete Camera layout")
        enabled: rootSettingPanel.trackCanDelete
        onClicked: {
            // Leaving destroys this page: take what the removal needs first.
            const panel = timelinePanel
            const track = trackId
            const element = trackModelItem
            InfoEdit.clickDeleteExcerpt("CameraTrack")
            cameraEditer.clickBack()
            panel.removeTrackItem(track, element)
        }
    }
    Item {
        width: parent.width
        height: 10 - cameraEditer.spacing
    }
}
