import QtQuick
import QtQuick.Controls
import QtQuick.Window
import KorvantaUtilsUI
import KorvantaEditor 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// Turns the edited project into a video file: name, folder and four options with a size
// estimate, then the progress with "Cancel", then the result with "Open folder" or "Retry".
Window {
    id: dialogWindow

    // 0 preparing, 1 exporting, 2 failed, 3 succeeded
    property int exportStatus: 0
    property int exportFormat: 0
    property int exportResolution: 0
    property int exportFrameRate: 0
    property int exportQuality: 0
    property int exportProgress: 0
    property string exportFilePath: ""
    property real exportStartTime: 0
    // Whether the controller holds the project; an export without it cannot start.
    property bool projectLoaded: false
    property string outputFolder: gOkuSettings.exportedDir
    property bool folderPicked: false
    property bool progressListening: false
    property bool estimateListening: false
    readonly property var controller: KorvantaEditor.exportController()
    readonly property alias estimateText: txtEstimatedSize.text
    readonly property alias nameField: nameInput
    readonly property alias panel: panel
    readonly property alias exportTimer: exportTimer

    signal initCompleted()

    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"

    function openDialog() {
        projectLoaded = controller.load()
        exportStatus = 0
        exportFormat = gOkuSettings.exportFormat
        exportResolution = gOkuSettings.exportResolution
        exportFrameRate = gOkuSettings.exportFrameRate
        exportQuality = gOkuSettings.exportQuality
        nameInput.text = controller.defaultExportFileName
        setExportPrograms()
        estimateListening = true
        controller.exportFileSizeEstimateChanged()
        initCompleted()
        const owner = transientParent
        if (owner) {
            x = owner.x + Math.round((owner.width - width) / 2)
            y = owner.y + Math.round((owner.height - height) / 2)
        }
        show()
        panel.open()
        InfoEdit.infoExport()
    }

    function setExportPrograms() {
        controller.setExportParam(exportFormat, exportResolution, exportFrameRate, exportQuality)
    }

    function doExport() {
        exportProgress = 0
        exportStartTime = Date.now()
        // A project that could not be loaded is loaded again; failing still, the export fails
        // at once instead of waiting at 0% for a start that cannot come.
        if (!projectLoaded) {
            projectLoaded = controller.load()
            if (projectLoaded)
                setExportPrograms()
        }
        if (!projectLoaded) {
            console.warn("Export failed: the project could not be loaded")
            exportStatus = 2
            InfoEdit.resultExport("Failed", "", "")
            return
        }
        exportStatus = 1
        progressListening = true
        controller.setOutputFileName(nameInput.text)
        controller.setOutputPath(outputFolder)
        exportTimer.restart()
    }

    function cancelExport() {
        InfoEdit.clickCancelExport()
        exportTimer.stop()
        exportStatus = 0
        progressListening = false
        controller.cancelExport()
    }

    function close() {
        exportTimer.stop()
        progressListening = false
        estimateListening = false
        controller.close()
        projectLoaded = false
        panel.close()
        dialogWindow.hide()
    }

    function openFolder() {
        InfoEdit.clickExportFile()
        QmlHelper.locationFile(exportFilePath)
        close()
    }

    function statusTitle() {
        return [qsTr("Export"), qsTr("Exporting video"), qsTr("Export failed"), qsTr("Export successful")][exportStatus]
    }

    Timer {
        id: exportTimer
        interval: 500
        repeat: false
        onTriggered: dialogWindow.controller.startExport()
    }

    Connections {
        target: dialogWindow.controller
        enabled: dialogWindow.progressListening
        function onUpdateProgress(progress) {
            console.log("onUpdateProgress:", progress)
            dialogWindow.exportProgress = Math.floor(progress)
        }
        function onExportFinished(outputPath) {
            console.log("onExportFinished:", outputPath)
            dialogWindow.exportFilePath = outputPath
            dialogWindow.exportStatus = 3
            const seconds = Math.round((Date.now() - dialogWindow.exportStartTime) / 1000)
            const megabytes = (QmlHelper.getFileSize(outputPath) / 1048576).toFixed(1)
            InfoEdit.resultExport("Success", seconds + " S", megabytes + " M")
        }
        function onExportError(error) {
            console.log("onExportError:", error)
            dialogWindow.exportStatus = 2
            InfoEdit.resultExport("Failed", "", "")
        }
    }

    Connections {
        target: dialogWindow.controller
        enabled: dialogWindow.estimateListening
        function onExportFileSizeEstimateChanged() {
            console.log("onExportFileSizeEstimateChanged")
            txtEstimatedSize.text = qsTr("Estimated size: %1")
                .arg(OkuUtilsFunc.formatBytes(dialogWindow.controller.exportFileSizeEstimate, 1))
        }
    }

    SelectFolderDialog {
        id: folderDialog
        onSelectedFolder: function(folderPath) {
            dialogWindow.outputFolder = folderPath
            dialogWindow.folderPicked = true
        }
    }

    MPopup {
        id: panel
        objectName: "exportPanel"
        parent: dialogWindow.contentItem
        modal: true
        closePolicy: Popup.NoAutoClose
        radiusModalBg: 4
        width: dialogWindow.exportStatus === 0 ? 700 : 500
        height: dialogWindow.exportStatus === 0 ? 536 : 280
        x: Math.round((dialogWindow.width - width) / 2)
        y: Math.round((dialogWindow.height - height) / 2)

        Item {
            id: content
            x: 20
            width: panel.width - 40
            height: panel.height

            Item {
                id: header
                width: parent.width
                height: 60
                MacSystemBtns {
                    objectName: "windowButtons"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: dialogWindow.exportStatus !== 1
                    onCloseClicked: dialogWindow.close()
                }
                OkuText {
                    objectName: "title"
                    anchors.centerIn: parent
                    text: dialogWindow.statusTitle()
                    color: OkuTheme.contrastAltCenterColor
                    font.pixelSize: OkuTheme.fontSizeMedium
                }
            }
            Rectangle {
                id: separator
                y: header.height
                x: -20 + 1
                width: panel.width - 2
                height: 1
                color: OkuTheme.popupSplitLineColor
            }

            Column {
                id: preparingPage
                objectName: "preparingPage"
                y: separator.y + 1
                width: parent.width
                visible: dialogWindow.exportStatus === 0

                Item { width: 1; height: 32 }
                OkuText { text: qsTr("File name"); font.pixelSize: OkuTheme.fontSizeSmall }
                Item { width: 1; height: 12 }
                Rectangle {
                    width: parent.width
                    height: 36
                    radius: 8
                    color: "#FFF0F0F0"
                    border.width: nameHover.hovered || nameInput.activeFocus ? 1 : 0
                    border.color: "#FF3B76FF"
                    HoverHandler { id: nameHover }
                    TextInput {
                        id: nameInput
                        objectName: "nameInput"
                        anchors.fill: parent
                        anchors.margins: 2
                        leftPadding: 8
                        rightPadding: 8
                        verticalAlignment: TextInput.AlignVCenter
                        maximumLength: 255
                        clip: true
                        selectByMouse: true
                        font.pixelSize: 14
                        font.family: OkuTheme.currentFontFamily
                        color: OkuTheme.contrastAltHighColor
                        onEditingFinished: InfoEdit.editName()
                    }
                }
                Item { width: 1; height: 32 }
                OkuText { text: qsTr("Save location"); font.pixelSize: OkuTheme.fontSizeSmall }
                Item { width: 1; height: 12 }
                Rectangle {
                    objectName: "folderBox"
                    width: parent.width
                    height: 36
                    radius: 8
                    color: folderMouse.containsMouse ? "#FFE0E0E0" : "#FFF0F0F0"
                    OkuText {
                        objectName: "folderText"
                        x: 10
                        width: parent.width - x - folderGlyph.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: dialogWindow.outputFolder
                        elide: Text.ElideRight
                        font.pixelSize: 14
                    }
                    OkuFontText {
                        id: folderGlyph
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue610"
                        font.pixelSize: 24
                    }
                    MouseArea {
                        id: folderMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: folderDialog.showDialog(gOkuSettings.exportedDir)
                    }
                }
                Item { width: 1; height: 32 }
                Grid {
                    columns: 2
                    columnSpacing: 20
                    rowSpacing: 32
                    readonly property real cellWidth: (preparingPage.width - 20) / 2

                    ExportOptionBox {
                        objectName: "formatBox"
                        code: dialogWindow.exportFormat
                        width: parent.cellWidth
                        label: qsTr("Format")
                        options: OkuUtilsFunc.getExportFormatList()
                        dialog: dialogWindow
                        onChosen: function(index, text) {
                            dialogWindow.exportFormat = index
                            gOkuSettings.exportFormat = index
                            dialogWindow.setExportPrograms()
                        }
                    }
                    ExportOptionBox {
                        objectName: "resolutionBox"
                        code: dialogWindow.exportResolution
                        width: parent.cellWidth
                        label: qsTr("Resolution")
                        options: OkuUtilsFunc.getExportResolutionList()
                        dialog: dialogWindow
                        onChosen: function(index, text) {
                            dialogWindow.exportResolution = index
                            gOkuSettings.exportResolution = index
                            InfoEdit.resultChangeResolution(text)
                            dialogWindow.setExportPrograms()
                        }
                    }
                    ExportOptionBox {
                        objectName: "frameRateBox"
                        code: dialogWindow.exportFrameRate
                        width: parent.cellWidth
                        label: qsTr("Frame rate")
                        options: OkuUtilsFunc.getExportFrameRateList()
                        dialog: dialogWindow
                        onChosen: function(index, text) {
                            dialogWindow.exportFrameRate = index
                            gOkuSettings.exportFrameRate = index
                            InfoEdit.resultChangeFrame(text)
                            dialogWindow.setExportPrograms()
                        }
                    }
                    ExportOptionBox {
                        objectName: "qualityBox"
                        code: dialogWindow.exportQuality
                        width: parent.cellWidth
                        label: qsTr("Quality")
                        options: OkuUtilsFunc.getExportQualityList()
                        dialog: dialogWindow
                        onChosen: function(index, text) {
                            dialogWindow.exportQuality = index
                            gOkuSettings.exportQuality = index
                            InfoEdit.resultChangeQuality(text)
                            dialogWindow.setExportPrograms()
                        }
                    }
                }
                Item { width: 1; height: 32 }
                Row {
                    anchors.right: parent.right
                    height: 32
                    spacing: 10
                    OkuText {
                        id: txtEstimatedSize
                        objectName: "txtEstimatedSize"
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: OkuTheme.fontSizeMicro
                    }
                    Rectangle {
                        id: exportButton
                        objectName: "exportButton"
                        readonly property bool enabled_: nameInput.text !== ""
                        width: Math.max(exportRow.width + 40, 100)
                        height: 32
                        radius: 8
                        opacity: enabled_ ? 1 : 0.5
                        color: exportMouse.containsMouse || exportMouse.pressed ? "#FF3B76FF" : "#FF2E4BFF"
                        Row {
                            id: exportRow
                            anchors.centerIn: parent
                            spacing: 12
                            Image {
                                width: 20
                                height: 20
                                anchors.verticalCenter: parent.verticalCenter
                                source: "qrc:/images/ico-export.png"
                            }
                            OkuText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("Export")
                                color: "white"
                                font.pixelSize: OkuTheme.fontSizeMicro
                            }
                        }
                        MouseArea {
                            id: exportMouse
                            anchors.fill: parent
                            enabled: exportButton.enabled_
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                InfoEdit.clickExportVideo()
                                dialogWindow.doExport()
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "exportingPage"
                y: separator.y + 1
                width: parent.width
                visible: dialogWindow.exportStatus === 1

                Item { width: 1; height: 58 }
                Item {
                    width: 400
                    height: 18
                    anchors.horizontalCenter: parent.horizontalCenter
                    OkuText {
                        text: qsTr("Exporting...")
                        font.pixelSize: OkuTheme.fontSizeMedium
                    }
                    OkuText {
                        objectName: "percentText"
                        anchors.right: parent.right
                        text: dialogWindow.exportProgress + "%"
                        font.pixelSize: OkuTheme.fontSizeMedium
                    }
                }
                Item { width: 1; height: 16 }
                Rectangle {
                    width: 400
                    height: 6
                    radius: 3
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: "#FFE0E0E0"
                    Rectangle {
                        objectName: "progressFill"
                        width: 400 * dialogWindow.exportProgress / 100
                        height: 6
                        radius: 3
                        color: "#3B76FF"
                    }
                }
                Item { width: 1; height: 58 }
                DialogButton {
                    objectName: "cancelButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Cancel")
                    normalColor: "#FFF0F0F0"
                    activeColor: "#FFEE3E38"
                    textColor: OkuTheme.textColor
                    onClicked: dialogWindow.cancelExport()
                }
            }

            Column {
                objectName: "resultPage"
                y: separator.y + 1
                width: parent.width
                visible: dialogWindow.exportStatus >= 2

                Item { width: 1; height: 37 }
                Image {
                    width: 48
                    height: 48
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: dialogWindow.exportStatus === 2 ? "qrc:/images/icon-export-fail.png"
                                                            : "qrc:/images/icon-export-success.png"
                }
                Item { width: 1; height: 16 }
                OkuText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialogWindow.exportStatus === 2 ? qsTr("Export failed") : qsTr("Export successful")
                    font.pixelSize: OkuTheme.fontSizeMedium
                }
                Item { width: 1; height: 37 }
                DialogButton {
                    objectName: "resultButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialogWindow.exportStatus === 2 ? qsTr("Retry") : qsTr("Open folder")
                    onClicked: {
                        if (dialogWindow.exportStatus === 2) {
                            InfoEdit.clickExportRetry()
                            dialogWindow.doExport()
                        } else {
                            dialogWindow.openFolder()
                        }
                    }
                }
            }
        }
    }
}
