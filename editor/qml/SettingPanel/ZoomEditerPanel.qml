import QtQuick
import KorvantaUtilsUI
import "../InfoEvent/InfoEdit.js" as InfoEdit

// One zoom step of the timeline: whether it zooms and by how much; the two can be copied to
// every step, and the step can be deleted.
Column {
    id: zoomEditer

    property int settingPanelHeight: 0
    readonly property var step: trackModelItem
    readonly property bool isActive: step ? step.isActive : false
    readonly property real zooms: step && step.zooms !== undefined ? step.zooms : 1
    signal clickBack()

    spacing: 10

    EditerBackRow {
        id: backRow
        objectName: "backRow"
        text: qsTr("Close Zoom editor")
        onClicked: {
            InfoEdit.clickReturn("ZoomTrack")
            zoomEditer.clickBack()
        }
    }
    Column {
        id: editArea
        width: parent.width
        spacing: 10
        SettingSwitchRow {
            objectName: "zoomSwitchRow"
            text: qsTr("Zoom in on this step")
            checked: zoomEditer.isActive
            onToggled: {
                InfoEdit.clickZoomSwitch()
                funcSetting.setZoomEditerActive(!trackModelItem.isActive)
            }
        }
        Column {
            objectName: "levelControls"
            width: parent.width
            spacing: 4
            visible: zoomEditer.isActive
            Item {
                width: parent.width
                height: 32
                OkuText {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Scaling level")
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Rectangle {
                        width: 51
                        height: 32
                        radius: 8
                        color: "#FFEDEEF0"
                        OkuText {
                            objectName: "levelReadout"
                            anchors.centerIn: parent
                            text: zoomEditer.step && zoomEditer.step.zooms !== undefined
                                  ? zoomEditer.zooms.toFixed(1) + "X" : "1X"
                        }
                    }
                    EditerResetButton {
                        objectName: "resetButton"
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: {
                            InfoEdit.clickRest("Scaling Level")
                            funcSetting.setZoomEditerScale(trackModelItem.zooms, true)
                            funcSetting.setZoomEditerScale(2)
                            funcSetting.setZoomEditerScale(2, false)
                        }
                    }
                }
            }
            OkuSlider {
                id: levelSlider
                objectName: "levelSlider"
                width: parent.width
                height: 20
                state: "blue"
                from: 1
                to: 8
                stepSize: 0.1
                value: zoomEditer.zooms
                onValueChanged: {
                    if (zoomEditer.step && Math.abs(value - zoomEditer.zooms) > 1e-9)
                        funcSetting.setZoomEditerScale(value)
                }
                onPressedChanged: {
                    funcSetting.setZoomEditerScale(trackModelItem.zooms, pressed)
                    if (!pressed)
                        InfoEdit.resultZoomLevel(String(value.toFixed(1)))
                }
            }
        }
        SettingBlueButton {
            objectName: "applyAllButton"
            text: qsTr("Apply to all scaling")
            onClicked: {
                InfoEdit.clickApplyAll("Zoom")
                timelinePanel.setTrackAllItemProperty(trackId, "isActive", zoomEditer.isActive)
                timelinePanel.setTrackAllItemProperty(trackId, "zooms", zoomEditer.zooms)
            }
        }
    }
    Item {
        width: parent.width
        height: Math.max(32, zoomEditer.settingPanelHeight - backRow.height - editArea.height - 32 - 10
                             - 4 * zoomEditer.spacing)
    }
    EditerDeleteButton {
        objectName: "deleteButton"
        text: qsTr("Delete Scaling")
        enabled: rootSettingPanel.trackCanDelete
        onClicked: {
            // Leaving destroys this page: take what the removal needs first.
            const panel = timelinePanel
            const track = trackId
            const element = trackModelItem
            InfoEdit.clickDeleteExcerpt("ZoomTrack")
            zoomEditer.clickBack()
            panel.removeTrackItem(track, element)
        }
    }
    Item {
        width: parent.width
        height: 10 - zoomEditer.spacing
    }
}
