import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import KorvantaUtilsUI
import KorvantaEditor 1.0
import korvanta_core 1.0
import "../Popup"
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The captions page: generates captions from the recorded microphone, shows the run's progress
// and failures, and once captions exist switches, sizes and moves them, lets each caption's
// text be edited and exports the caption file. Caption times are recording times; the play
// head and seeks are timeline times, so both go through the editor's mapping of the slices.
Column {
    id: rootColumn

    property int settingPanelHeight: 0

    QtObject {
        id: varItem
        objectName: "varItem"

        // 0 ready, 1 preparing or downloading the model, 2 download failed, 3 generating,
        // 4 generation failed, 5 captions available.
        property int pageState: 0
        property int progressValue: 0
        property int modelTabSelIndex: 0
        property int idxSubtitleSel: 0
        property int idxSubtitleEdit: -1
        property string srtPath: ""
        property string langName: ""
        property var captions: null
        // The run whose callbacks count: a cancel moves it on, so that the failure the
        // transcriber reports for the cancelled transcription leaves page 0 as it is.
        property int runId: 0

        onPageStateChanged: progressValue = 0

        function generator() { return KorvantaEditor.subtitleGenerator() }

        function pageOfState(state) {
            switch (state) {
            case 0: return 0
            case 1: case 2: case 3: return 1
            case 4: case 5: return 3
            case 6: return 5
            case 7: return pageState === 1 ? 2 : 4
            }
            return pageState
        }

        function restore() {
            subtitleLangMenu.setSelKey(gOkuSettings.value("subtitleLang"))
            langName = subtitleLangMenu.getNewLangName()
            const model = Number(gOkuSettings.value("subtitleModel", 0))
            modelTabSelIndex = model === 1 || model === 2 ? model : 0
            const gen = generator()
            if (gen && gen.hasSubtitle) {
                pageState = 5
                srtPath = gen.subtitleFilePath
                captions = gen.subtitleListModel
            }
        }

        function startGeneration() {
            const gen = generator()
            if (!gen || !gen.canGenerateSubtitle)
                return
            pageState = 1
            const key = subtitleLangMenu.getNewLangKey()
            console.log("doGenerate Params:", key, modelTabSelIndex, 1)
            gOkuSettings.setValue("subtitleLang", key)
            gOkuSettings.setValue("subtitleModel", modelTabSelIndex)
            gen.modelStoragePath = gOkuSettings.aiModelDir
            const run = ++runId
            const current = () => run === varItem.runId
            gen.doGenerate(key, modelTabSelIndex, 0,
                           progress => { if (current()) varItem.onProgress(progress) },
                           path => { if (current()) varItem.onSuccess(path) },
                           error => { if (current()) varItem.onFailure(error) },
                           (received, total) => { if (current()) varItem.onDownloadProgress(received, total) },
                           state => { if (current()) varItem.onStateChanged(state) })
        }

        function cancelGeneration() {
            InfoEdit.clickCancelGenerate()
            ++runId
            pageState = 0
            const gen = generator()
            if (gen)
                gen.cancelSubtitleGeneration()
        }

        function onProgress(progress) {
            console.debug("onProgress:", progress)
            progressValue = Math.floor(progress * 100)
        }

        function onDownloadProgress(bytesReceived, bytesTotal) {
            console.debug("onDownloadProgress:", bytesReceived, bytesTotal)
            progressValue = Math.floor((bytesTotal <= 0 ? 0 : bytesReceived / bytesTotal) * 100)
        }

        function onStateChanged(state) {
            console.log("onStateChanged:", state)
            const page = pageOfState(state)
            if (pageState === 1 && page === 3)
                InfoEdit.resultDownloadModel("Success")
            pageState = page
        }

        function onSuccess(path) {
            console.log("onSuccess:", path)
            const gen = generator()
            captions = gen ? gen.subtitleListModel : null
            srtPath = path
            pageState = 5
            InfoEdit.resultCaptionGenerate("Success")
        }

        function onFailure(error) {
            console.log("onFailure:", error)
            switch (pageState) {
            case 1:
                pageState = 2
                InfoEdit.resultDownloadModel("Failed")
                break
            case 2:
                InfoEdit.resultDownloadModel("Failed")
                break
            case 3:
                pageState = 4
                InfoEdit.resultCaptionGenerate("Failed")
                break
            }
        }

        // The caption shown at the play head: the last one holding the recording time there.
        // Between captions and in the cut tail the mark stays where it was.
        function followPlayHead(timelineMs) {
            if (!captions)
                return
            const sourceMs = KorvantaEditor.convertTimelineMsToDecodeMs(timelineMs)
            if (sourceMs < 0)
                return
            for (let i = captions.rowCount() - 1; i >= 0; --i) {
                const index = captions.index(i, 0)
                if (captions.data(index, SubtitleListModel.StartTimeMs) <= sourceMs
                        && sourceMs <= captions.data(index, SubtitleListModel.EndTimeMs)) {
                    idxSubtitleSel = i
                    return
                }
            }
        }

        // A caption starting in a removed part is shown from the next kept time.
        function seekToCaption(startTimeMs) {
            const timelineMs = KorvantaEditor.convertDecodeMsToTimelineMs(startTimeMs)
            if (timelineMs >= 0)
                KorvantaEditor.seekToFrameByMs(timelineMs)
        }

        function openRegenerateDialog() {
            if (!regenerateDialog) {
                const component = Qt.createComponent("qrc:/qml/Popup/RegenerateDialog.qml")
                if (component.status === Component.Ready) {
                    regenerateDialog = component.createObject(rootColumn, {
                        width: mainWindow.width - 4,
                        height: mainWindow.height - 4
                    })
                    if (regenerateDialog)
                        regenerateDialog.sureRegenerate.connect(() => { varItem.pageState = 0 })
                } else {
                    console.warn("regenerate dialog:", component.errorString())
                }
            }
            if (!regenerateDialog)
                return
            mainWindow.pauseVideoForDialog()
            regenerateDialog.openDialog()
        }

        property var regenerateDialog: null

        function exportSrt() {
            InfoEdit.clickExportGenerate()
            selectFolderDialog.currentFile = QmlHelper.getBaseName(srtPath)
            selectFolderDialog.showDialog("")
        }

        function saveSrtAs(path) {
            console.log("export srt result:", QmlHelper.copyFile(srtPath, path))
        }
    }

    Connections {
        target: timelinePanel
        ignoreUnknownSignals: true
        function onCurrentPositionChanged() { varItem.followPlayHead(timelinePanel.currentPosition) }
    }

    SubtitleLangMenu {
        id: subtitleLangMenu
        objectName: "subtitleLangMenu"
        parent: langField
        y: langField.height + 2
        width: langField.width
        onItemClicked: {
            varItem.langName = getNewLangName()
            InfoEdit.selectLanguage(getNewLangKey())
        }
    }

    // Pages 0 to 4: the language and the model, read when a run starts.
    Column {
        objectName: "choices"
        width: parent.width
        visible: varItem.pageState !== 5
        spacing: 8

        OkuText {
            text: qsTr("Language")
            font.pixelSize: OkuTheme.fontSizeSmall
        }
        MRectangle {
            id: langField
            objectName: "langField"
            width: parent.width
            height: 32
            radius: 8
            enableMouse: true
            normalBgColor: "#FFEAEBEE"
            hoverBgColor: "#FFE1E3E7"
            pressBgColor: "#FFE1E3E7"

            OkuText {
                objectName: "langName"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: arrow.left
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: varItem.langName
                font.pixelSize: OkuTheme.fontSize14
            }
            Image {
                id: arrow
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                source: "qrc:/images/icon-arrow-16.png"
            }
            onClicked: {
                if (!subtitleLangMenu.visible)
                    subtitleLangMenu.open()
                InfoEdit.clickLanguage()
            }
        }
        Item { width: 1; height: 8 }
        OkuText {
            text: qsTr("AI Model")
            font.pixelSize: OkuTheme.fontSizeSmall
        }
        Flickable {
            width: parent.width
            height: 32
            clip: true
            contentWidth: modelTabs.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds

            Row {
                id: modelTabs
                spacing: 10
                Repeater {
                    model: ["Base", "Small", "Medium"]
                    delegate: MRectangle {
                        required property int index
                        required property string modelData
                        readonly property bool chosen: varItem.modelTabSelIndex === index
                        objectName: "modelTab" + index
                        width: Math.max(84, tabLabel.implicitWidth + 20)
                        height: 32
                        radius: 10
                        enableMouse: true
                        normalBgColor: chosen ? "#1A3B76FF" : "#FFEAEBEE"
                        hoverBgColor: chosen ? "#1A3B76FF" : "#FFE1E3E7"
                        pressBgColor: hoverBgColor
                        normalBorderColor: chosen ? OkuTheme.blueColor : "transparent"
                        hoverBorderColor: normalBorderColor
                        pressBorderColor: normalBorderColor
                        OkuText {
                            id: tabLabel
                            anchors.centerIn: parent
                            text: qsTr(modelData)
                            color: parent.chosen ? OkuTheme.blueColor : OkuTheme.textColor
                            font.pixelSize: OkuTheme.fontSize14
                        }
                        onClicked: {
                            varItem.modelTabSelIndex = index
                            InfoEdit.selectModel(modelData)
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 16 }

        SettingBlueButton {
            objectName: "generateButton"
            visible: varItem.pageState === 0
            text: qsTr("Generate")
            onClicked: {
                InfoEdit.clickGenerate()
                varItem.startGeneration()
            }
        }

        // Pages 1 to 3: the model download or the transcription under way.
        Column {
            objectName: "progressPart"
            width: parent.width
            visible: varItem.pageState >= 1 && varItem.pageState <= 3
            spacing: 8

            OkuText {
                objectName: "progressTitle"
                text: varItem.pageState === 3 ? qsTr("Generating\u00a0subtitles") : qsTr("Download\u00a0process")
                font.pixelSize: OkuTheme.fontSizeSmall
            }
            Item {
                width: parent.width
                height: 24

                Rectangle {
                    objectName: "progressBar"
                    anchors.left: parent.left
                    anchors.right: varItem.pageState === 2 ? retryPill.left : percent.left
                    anchors.rightMargin: varItem.pageState === 2 ? 10 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    height: 6
                    radius: 3
                    color: "#FFE1E3E7"
                    Rectangle {
                        width: parent.width * Math.max(0, Math.min(100, varItem.progressValue)) / 100
                        height: parent.height
                        radius: 3
                        color: OkuTheme.blueColor
                    }
                }
                OkuText {
                    id: percent
                    objectName: "progressText"
                    visible: varItem.pageState !== 2
                    anchors.right: cancelIcon.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 50
                    horizontalAlignment: Text.AlignHCenter
                    text: varItem.progressValue + "%"
                    font.pixelSize: OkuTheme.fontSizeMicro
                }
                MImage {
                    id: cancelIcon
                    objectName: "cancelIcon"
                    visible: varItem.pageState !== 2
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    enableMouse: true
                    normalImage: "qrc:/images/subtitle/icon-cancel.png"
                    hoverImage: "qrc:/images/subtitle/icon-cancel-hov.png"
                    pressImage: "qrc:/images/subtitle/icon-cancel-hov.png"
                    onClicked: varItem.cancelGeneration()
                }
                MRectangle {
                    id: retryPill
                    objectName: "retryModelButton"
                    visible: varItem.pageState === 2
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: retryLabel.implicitWidth + 24
                    height: 24
                    radius: 12
                    enableMouse: true
                    normalBgColor: OkuTheme.redColor
                    hoverBgColor: OkuTheme.redColorHigh3
                    pressBgColor: OkuTheme.redAltColorLow
                    OkuText {
                        id: retryLabel
                        anchors.centerIn: parent
                        text: qsTr("Retry")
                        color: "white"
                        font.pixelSize: OkuTheme.fontSizeMicro
                    }
                    onClicked: {
                        InfoEdit.clickRetryModel()
                        varItem.startGeneration()
                    }
                }
            }
            OkuText {
                objectName: "progressNote"
                visible: varItem.pageState !== 3
                text: varItem.pageState === 2 ? qsTr("Download\u00a0failed") : qsTr("In preparation...")
                color: varItem.pageState === 2 ? OkuTheme.redColor : OkuTheme.textAltMediumColor
                font.pixelSize: OkuTheme.fontSizeMicro
            }
        }

        // Page 4: the transcription failed.
        Column {
            objectName: "failedPart"
            width: parent.width
            visible: varItem.pageState === 4

            Item { width: 1; height: 40 }
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 94
                height: 94
                source: "qrc:/images/subtitle/img-generate-fail.png"
            }
            Item { width: 1; height: 32 }
            OkuText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Subtitle generation failed")
                font.pixelSize: OkuTheme.fontSize14
            }
            Item {
                objectName: "failedGap"
                width: 1
                height: rootColumn.settingPanelHeight > 450 ? rootColumn.settingPanelHeight - 450 + 32 : 32
            }
            SettingBlueButton {
                objectName: "retryGenerateButton"
                text: qsTr("Retry")
                onClicked: {
                    InfoEdit.clickRetryGenerate()
                    varItem.startGeneration()
                }
            }
        }
    }

    // Page 5: the captions.
    Column {
        objectName: "captionsPart"
        width: parent.width
        visible: varItem.pageState === 5

        Column {
            id: captionSettings
            width: parent.width

            SettingSwitchRow {
                objectName: "captionSwitchRow"
                text: qsTr("Closed captions in video")
                checked: globalEditMetadata.showSubtitle
                onToggled: {
                    funcSetting.setShowSubtitle(!globalEditMetadata.showSubtitle)
                    InfoEdit.clickCaptionSwitch()
                }
            }
            SettingSliderRow {
                objectName: "captionSizeRow"
                text: qsTr("Subtitle size")
                valueText: globalEditMetadata.subtitleFontSize
                from: 14
                to: 48
                stepSize: 1
                value: globalEditMetadata.subtitleFontSize
                onMoved: value => {
                    funcSetting.setSubtitleFontSize(value)
                    InfoEdit.clickCaptionSize(String(value))
                }
                onDragged: isStart => funcSetting.setSubtitleFontSize(globalEditMetadata.subtitleFontSize, isStart)
            }
            Item {
                width: parent.width
                height: 48
                OkuText {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Subtitle position")
                }
                Column {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Repeater {
                        model: [true, false]
                        delegate: MImage {
                            required property bool modelData
                            objectName: modelData ? "positionUp" : "positionDown"
                            width: 20
                            height: 20
                            rotation: modelData ? 180 : 0
                            enableMouse: true
                            normalImage: "qrc:/images/subtitle/icon-arrow.png"
                            hoverImage: "qrc:/images/subtitle/icon-arrow-hov.png"
                            pressImage: "qrc:/images/subtitle/icon-arrow-hov.png"
                            onClicked: {
                                InfoEdit.clickCaptionLocation()
                                const gen = varItem.generator()
                                if (gen)
                                    gen.adjustSubtitleVerticalPosition(modelData)
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 16 }
            Rectangle {
                width: parent.width
                height: 1
                color: OkuTheme.splitLineColor
            }
        }

        ListView {
            id: captionList
            objectName: "captionList"
            width: parent.width
            height: Math.max(0, rootColumn.settingPanelHeight - captionSettings.height - 44 - 10)
            clip: true
            spacing: 8
            topMargin: 8
            bottomMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            model: varItem.captions
            delegate: captionEntry
        }

        Item {
            width: parent.width
            height: 44
            readonly property int gap: (width - 10) % 2 === 1 ? 11 : 10
            readonly property int buttonWidth: (width - gap) / 2

            MRectangle {
                objectName: "regenerateButton"
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                width: parent.buttonWidth
                height: 32
                radius: 8
                enableMouse: true
                normalBgColor: OkuTheme.popupButtonColor
                hoverBgColor: OkuTheme.popupButtonHoverColor
                pressBgColor: OkuTheme.popupButtonDownColor
                OkuText {
                    anchors.centerIn: parent
                    text: qsTr("Re-generate")
                    color: OkuTheme.popupTextColor
                    font.pixelSize: OkuTheme.fontSizeMicro
                }
                onClicked: varItem.openRegenerateDialog()
            }
            SettingBlueButton {
                objectName: "exportSrtButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: parent.buttonWidth
                text: qsTr("export srt")
                onClicked: varItem.exportSrt()
            }
        }
    }

    Component {
        id: captionEntry

        Rectangle {
            id: entry

            required property int index
            required property var model
            required property int startTimeMs
            required property int endTimeMs
            required property string text
            readonly property bool editing: varItem.idxSubtitleEdit === index
            // Names of the objects one press reached, looked at once the press is delivered.
            property var pressedNames: []

            objectName: "caption" + index
            width: ListView.view ? ListView.view.width : 0
            height: content.height + 24
            radius: 12
            border.width: 1
            border.color: editing ? OkuTheme.blueColor : OkuTheme.popupBorderColor
            color: varItem.idxSubtitleSel === index ? "#293B76FF" : entryMouse.containsMouse ? "#123B76FF" : "#FFFFFFFF"

            // Writes a changed text once and ends the edit; the later of a press elsewhere and
            // the focus loss it causes finds the edit ended.
            function commit() {
                if (varItem.idxSubtitleEdit !== index)
                    return
                varItem.idxSubtitleEdit = -1
                if (textArea.text !== entry.text) {
                    console.log("set subtitle item text:", textArea.text)
                    entry.model.text = textArea.text
                }
                textArea.focus = false
            }

            function open() {
                InfoEdit.clickCaptionText()
                textArea.text = entry.text
                varItem.idxSubtitleSel = index
                varItem.idxSubtitleEdit = index
                InfoEdit.clickEditCaption()
                varItem.seekToCaption(startTimeMs)
                textArea.cursorPosition = textArea.length
                textArea.forceActiveFocus()
            }

            function pressDelivered() {
                const names = pressedNames
                pressedNames = []
                if (names.indexOf(textArea.objectName) < 0 && textArea.activeFocus)
                    commit()
            }

            MouseArea {
                id: entryMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (!entry.editing)
                        entry.open()
                }
            }

            // A press reaches the window first and then the item under it: the text area's
            // own name among them means the press was inside the text.
            Connections {
                target: KorvantaEditorApp
                enabled: entry.editing
                function onMousePressSignal(objectName, buttons, x, y) {
                    entry.pressedNames.push(objectName)
                    Qt.callLater(entry.pressDelivered)
                }
            }

            Column {
                id: content
                x: 10
                y: 12
                width: parent.width - 20
                spacing: 10

                OkuText {
                    objectName: "captionTime"
                    text: OkuUtilsFunc.msToHourString(entry.startTimeMs, true) + " - "
                          + OkuUtilsFunc.msToHourString(entry.endTimeMs, true)
                    color: OkuTheme.textAltMediumColor
                    font.pixelSize: OkuTheme.fontSizeMicro
                }
                OkuText {
                    objectName: "captionText"
                    width: parent.width
                    visible: !entry.editing
                    wrapMode: Text.Wrap
                    text: entry.text
                    font.pixelSize: OkuTheme.fontSize14
                }
                TextArea {
                    id: textArea
                    objectName: "subtitleTextArea" + entry.index
                    width: parent.width
                    visible: entry.editing
                    background: null
                    padding: 0
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 0
                    bottomPadding: 0
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 14
                    color: OkuTheme.textColor
                    selectionColor: OkuTheme.blueColor
                    selectedTextColor: "white"
                    // Tab leaves the caption rather than putting a tab into it.
                    Keys.onTabPressed: textArea.focus = false
                    Keys.onBacktabPressed: textArea.focus = false
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            entry.commit()
                    }
                }
            }
        }
    }

    SelectFileDialog {
        id: selectFolderDialog
        objectName: "selectFolderDialog"
        isSelectMultiple: false
        fileMode: FileDialog.SaveFile
        defaultSuffix: "srt"
        nameFilters: ["(*.srt)"]
        onSelectFilesPath: filesPath => {
            if (filesPath.length > 0)
                varItem.saveSrtAs(filesPath[0])
        }
    }

    Component.onCompleted: varItem.restore()
}
