import QtQuick
import KorvantaUtilsUI
import "../InfoEvent/InfoEdit.js" as InfoEdit

// One slice of the timeline: its play speed, applied once at the slider's release through the
// timeline, which re-times the other tracks; the speed can be copied to every slice.
Column {
    id: sliceEditer

    property int settingPanelHeight: 0
    readonly property var slice: trackModelItem
    readonly property real speed: slice ? slice.speed : 1
    signal clickBack()

    spacing: 10

    EditerBackRow {
        id: backRow
        objectName: "backRow"
        text: qsTr("Close Slice editor")
        onClicked: {
            InfoEdit.clickReturn("TimeTrack")
            sliceEditer.clickBack()
        }
    }
    Column {
        id: editArea
        width: parent.width
        spacing: 10
        Item {
            width: parent.width
            height: 32
            OkuText {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Play speed")
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Rectangle {
                    width: 39
                    height: 32
                    radius: 8
                    color: "#FFEDEEF0"
                    OkuText {
                        objectName: "speedReadout"
                        anchors.centerIn: parent
                        text: speedSlider.value.toFixed(1)
                    }
                }
                EditerResetButton {
                    objectName: "resetButton"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: {
                        InfoEdit.clickRest("Speed")
                        funcSetting.setSliceEditerSpeed(1, false)
                    }
                }
            }
        }
        OkuSlider {
            id: speedSlider
            objectName: "speedSlider"
            width: parent.width
            height: 20
            state: "blue"
            from: 0.5
            to: 8
            stepSize: 0.1
            value: sliceEditer.speed
            onPressedChanged: {
                funcSetting.setSliceEditerSpeed(value, pressed)
                if (!pressed)
                    InfoEdit.resultVideoSpeed(String(value.toFixed(1)))
            }
        }
        SettingBlueButton {
            objectName: "applyAllButton"
            text: qsTr("Apply speed to all slices")
            onClicked: {
                InfoEdit.clickApplyAll("Video")
                timelinePanel.setTrackAllItemProperty(trackId, "speed", sliceEditer.speed)
            }
        }
    }
    Item {
        width: parent.width
        height: Math.max(32, sliceEditer.settingPanelHeight - backRow.height - editArea.height - 32 - 10
                             - 4 * sliceEditer.spacing)
    }
    EditerDeleteButton {
        objectName: "deleteButton"
        text: qsTr("Delete slice")
        enabled: rootSettingPanel.trackCanDelete
        onClicked: {
            // Leaving destroys this page: take what the removal needs first.
            const panel = timelinePanel
            const track = trackId
            const element = trackModelItem
            InfoEdit.clickDeleteExcerpt("TimeTrack")
            sliceEditer.clickBack()
            panel.removeTrackItem(track, element)
        }
    }
    Item {
        width: parent.width
        height: 10 - sliceEditer.spacing
    }
}
