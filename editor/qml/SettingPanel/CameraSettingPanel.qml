import QtQuick
import KorvantaUtilsUI
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The project-wide camera picture: shown or not, where, how large, how round, mirrored.
Column {
    id: cameraPanel

    spacing: 10

    SettingSwitchRow {
        objectName: "cameraSwitchRow"
        text: qsTr("Camera display")
        checked: globalEditMetadata.showCamera
        onToggled: {
            InfoEdit.clickHideCamera()
            funcSetting.setShowCamera(!globalEditMetadata.showCamera)
        }
    }

    Column {
        objectName: "cameraDetails"
        width: parent.width
        spacing: 10
        visible: globalEditMetadata.showCamera

        OkuText {
            text: qsTr("Camera position")
            font.pixelSize: OkuTheme.fontSizeSmall
        }
        CameraPositionGrid {
            objectName: "cameraPositionGrid"
            width: cameraPanel.width + 26
            current: Number(globalEditMetadata.cameraPosType)
            onChosen: (cell, locationName) => {
                InfoEdit.resultCameraLocation(locationName, "Camera Edit")
                funcSetting.setCameraPosType(cell)
            }
        }
        SettingBlueButton {
            objectName: "customButton"
            text: qsTr("Custom")
            onClicked: {
                InfoEdit.clickCustomCamera("Camera Edit")
                customCameraDialog.customCallback = function(pos) { funcSetting.setCameraPos(pos) }
                mainWindow.pauseVideoForDialog()
                customCameraDialog.openDialog(globalEditMetadata.cameraSize, globalEditMetadata.cameraPos)
            }
        }
        SettingSliderRow {
            objectName: "cameraSizeRow"
            text: qsTr("Camera size")
            valueText: globalEditMetadata.cameraSize
            from: 20
            to: 100
            stepSize: 1
            value: globalEditMetadata.cameraSize
            onMoved: value => funcSetting.setCameraSize(value)
            onDragged: isStart => {
                funcSetting.setCameraSize(globalEditMetadata.cameraSize, isStart)
                if (!isStart)
                    InfoEdit.clickCameraSize(String(globalEditMetadata.cameraSize), "Camera Edit")
            }
        }
        SettingSliderRow {
            objectName: "cameraCornerRow"
            text: qsTr("Rounded corners")
            valueText: globalEditMetadata.cameraRoundCorner
            from: 0
            to: 50
            stepSize: 1
            value: globalEditMetadata.cameraRoundCorner
            onMoved: value => funcSetting.setCameraRoundCorner(value)
            onDragged: isStart => {
                funcSetting.setCameraRoundCorner(globalEditMetadata.cameraRoundCorner, isStart)
                if (!isStart)
                    InfoEdit.clickCameraCorners(String(globalEditMetadata.cameraRoundCorner), "Camera Edit")
            }
        }
        SettingSwitchRow {
            objectName: "mirrorRow"
            text: qsTr("Camera mirroring")
            checked: globalEditMetadata.cameraMirror
            onToggled: {
                InfoEdit.clickCameraMirror()
                funcSetting.setCameraMirror(!globalEditMetadata.cameraMirror)
            }
        }
    }
}
