import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvantaUtilsUI
import KorvantaEditor 1.0

// The bar between the preview and the timeline: shown tracks, play and times, ratio, crop and
// the split tool on the left; undo, redo and the timeline zoom above the right panel.
Item {
    id: editCenterToolBar

    property var timelinePanel: null
    property int rightPanelToolWidth: 200
    property alias autoZoomChecked: autoZoomItem.checked
    property alias cameraLayoutChecked: cameraLayoutItem.checked
    property var cropDialog: null

    readonly property alias trackMenu: trackMenu
    readonly property alias ratioMenu: ratioMenu
    readonly property alias trackButton: trackButton
    readonly property alias playButton: playButton
    readonly property alias splitButton: splitButton
    readonly property alias ratioButton: ratioButton
    readonly property alias cropButton: cropButton
    readonly property alias undoButton: undoButton
    readonly property alias redoButton: redoButton
    readonly property alias zoomInButton: zoomInButton
    readonly property alias zoomOutButton: zoomOutButton
    readonly property alias zoomSlider: zoomSlider
    readonly property alias currentTimeText: currentTime
    readonly property alias totalTimeText: totalTime

    height: 50

    // One canvas ratio, by its EditEnums::CanvasRatioType value.
    component RatioItem: OkuMenuItem {
        property int ratio: 1
        objectName: "ratio" + ratio
        checkable: false
        leftCheckedIconVisible: true
        customChecked: globalEditMetadata.canvasRatioType === ratio
        onClicked: editCenterToolBar.chooseRatio(ratio)
    }

    function chooseRatio(value) {
        const oldValue = globalEditMetadata.canvasRatioType;
        if (oldValue === value)
            return;
        globalEditMetadata.canvasRatioType = value;
        UndoManager.pushPropertyChange(globalEditMetadata, "canvasRatioType", oldValue, value);
        ratioMenu.close();
    }

    function openCropDialog() {
        if (!cropDialog) {
            const component = Qt.createComponent("qrc:/qml/Popup/CropVideoDialog.qml");
            if (component.status === Component.Ready)
                cropDialog = component.createObject(editCenterToolBar,
                                                    { width: mainWindow.width - 4, height: mainWindow.height - 4 });
        }
        if (cropDialog) {
            mainWindow.pauseVideoForDialog();
            cropDialog.openDialog();
        }
    }

    // Left part: from the left edge to the right tool group.
    Item {
        id: leftPart
        anchors.left: parent.left
        anchors.right: rightGroup.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        OkuButton {
            id: trackButton
            objectName: "trackButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            rightPadding: 24
            font.bold: true
            text: editCenterToolBar.timelinePanel
                  ? editCenterToolBar.timelinePanel.visibleTrackCount() + qsTr(" visible timelines")
                  : "2 visible timelines"
            color: hovered ? OkuTheme.mainColor : OkuTheme.textColor
            backgroundColor: hovered ? OkuTheme.aideAltMediumColor : "transparent"
            onClicked: trackMenu.opened ? trackMenu.close() : trackMenu.open()

            OkuFontText {
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue607"
                font.pixelSize: 16
                color: trackButton.color
                rotation: trackMenu.opened ? 180 : 0
            }

            OkuMenu {
                id: trackMenu
                objectName: "trackMenu"
                y: -height - 5

                OkuMenuItem {
                    id: autoZoomItem
                    objectName: "autoZoomItem"
                    text: "Auto Zoom"
                    checkable: true
                    checked: true
                    enabled: !editCenterToolBar.timelinePanel || editCenterToolBar.timelinePanel.zoomItemCount === 0
                    onClicked: trackMenu.close()
                }
                OkuMenuItem {
                    id: cameraLayoutItem
                    objectName: "cameraLayoutItem"
                    text: "Camera Layout"
                    checkable: true
                    checked: true
                    enabled: globalEditMetadata.cameraValid
                             && (!editCenterToolBar.timelinePanel || editCenterToolBar.timelinePanel.cameraItemCount === 0)
                    onClicked: trackMenu.close()
                }
            }
        }

        Rectangle {
            id: separator
            objectName: "separator"
            width: 1
            height: 16
            anchors.centerIn: parent
            color: totalTime.color
        }

        OkuText {
            id: currentTime
            objectName: "currentTime"
            width: 60
            anchors.right: separator.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            font.pixelSize: 14
            font.weight: Font.Medium
            color: OkuTheme.textColor
            text: editCenterToolBar.timelinePanel
                  ? editCenterToolBar.timelinePanel.formatTime(editCenterToolBar.timelinePanel.currentPosition) : "00:00:00"
        }

        IconTipButton {
            id: playButton
            objectName: "playButton"
            anchors.right: currentTime.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            fontText: KorvantaEditor.pause ? "\ue621" : "\ue622"
            fontSize: 26
            iconBackgourndSize: 24
            addMargins: false
            radius: 20
            toolTipText: KorvantaEditor.pause ? qsTr("Play") : qsTr("Pause")
            scale: button.hovered ? 1.2 : 1.0
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            onClicked: KorvantaEditor.togglePause()
        }

        OkuText {
            id: totalTime
            objectName: "totalTime"
            width: 60
            anchors.left: separator.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            font.weight: Font.Medium
            color: OkuTheme.textAltMediumColor
            text: editCenterToolBar.timelinePanel
                  ? editCenterToolBar.timelinePanel.formatTime(editCenterToolBar.timelinePanel.previewTotalDuration) : "00:00:00"
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            layoutDirection: Qt.RightToLeft

            IconTipButton {
                id: splitButton
                objectName: "splitButton"
                fontText: "\ue625"
                fontSize: 20
                iconBackgourndSize: 28
                toolTipText: qsTr("Split Clip")
                checked: editCenterToolBar.timelinePanel && editCenterToolBar.timelinePanel.editMode === "cut"
                onClicked: {
                    const panel = editCenterToolBar.timelinePanel;
                    if (panel)
                        panel.editMode = panel.editMode === "cut" ? "select" : "cut";
                }
            }
            IconTipButton {
                id: cropButton
                objectName: "cropButton"
                fontText: "\ue624"
                fontSize: 20
                iconBackgourndSize: 28
                toolTipText: qsTr("Crop")
                onClicked: editCenterToolBar.openCropDialog()
            }
            IconTipButton {
                id: ratioButton
                objectName: "ratioButton"
                fontText: "\ue623"
                fontSize: 20
                iconBackgourndSize: 28
                toolTipText: qsTr("Output Aspect Ratio")
                toolTipValid: !ratioMenu.opened
                onClicked: ratioMenu.opened ? ratioMenu.close() : ratioMenu.open()

                OkuMenu {
                    id: ratioMenu
                    objectName: "ratioMenu"
                    x: ratioButton.width - width
                    y: -height - 4

                    RatioItem { ratio: 1; text: "Original size" }
                    RatioItem { ratio: 2; text: "16 : 9 (YouTube)" }
                    RatioItem { ratio: 3; text: "9 : 16 (YouTube Shorts)" }
                    RatioItem { ratio: 4; text: "4 : 3 (LinkedIn)" }
                    RatioItem { ratio: 5; text: "3 : 4(Instagram)" }
                    RatioItem { ratio: 6; text: "1 : 1 (Ins X)" }
                    RatioItem { ratio: 7; text: "4 : 5 (Facebook)" }
                }
            }
        }
    }

    // Right tool group, above the right panel.
    RowLayout {
        id: rightGroup
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: editCenterToolBar.rightPanelToolWidth
        spacing: 0

        Item { Layout.fillWidth: true }
        IconTipButton {
            id: undoButton
            objectName: "undoButton"
            fontText: "\ue628"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTr("Undo")
            enabled: UndoManager.canUndo
            onClicked: UndoManager.undo()
        }
        IconTipButton {
            id: redoButton
            objectName: "redoButton"
            fontText: "\ue629"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTr("Redo")
            enabled: UndoManager.canRedo
            onClicked: UndoManager.redo()
        }
        Item { Layout.preferredWidth: 20 }
        IconTipButton {
            id: zoomOutButton
            objectName: "zoomOutButton"
            fontText: "\ue627"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTr("Zoom Out")
            enabled: editCenterToolBar.timelinePanel !== null && editCenterToolBar.timelinePanel.zoomLevel > 0
            onClicked: editCenterToolBar.timelinePanel.zoomLevel = Math.max(0, editCenterToolBar.timelinePanel.zoomLevel - 5)
        }
        OkuSlider {
            id: zoomSlider
            objectName: "zoomSlider"
            Layout.preferredWidth: 120
            Layout.alignment: Qt.AlignVCenter
            from: 0
            to: 100
            stepSize: 4
            snapMode: Slider.NoSnap
            value: editCenterToolBar.timelinePanel ? editCenterToolBar.timelinePanel.zoomLevel : 0
            onValueChanged: {
                const panel = editCenterToolBar.timelinePanel;
                if (panel && value !== panel.zoomLevel)
                    panel.zoomLevel = value;
            }
        }
        IconTipButton {
            id: zoomInButton
            objectName: "zoomInButton"
            fontText: "\ue626"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTr("Zoom In")
            enabled: editCenterToolBar.timelinePanel !== null && editCenterToolBar.timelinePanel.zoomLevel < 100
            onClicked: editCenterToolBar.timelinePanel.zoomLevel = Math.min(100, editCenterToolBar.timelinePanel.zoomLevel + 5)
        }
    }
}
