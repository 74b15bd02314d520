import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvantaUtilsUI
import KorvantaEditor 1.0
import "InfoEvent/InfoEdit.js" as InfoEdit

// Above the preview: the project's name, editable in place, the history button and the export
// button.
Item {
    id: topBar

    property int rightPanelToolWidth: historyButton.width + exportButton.width + 60
    property var historyWindow: null
    property var exportDialog: null
    readonly property alias editing: nameArea.editing

    // The rename bypasses the undo history: it saves and renames the history entry at once.
    // When the save fails the stored name stays, so the history never shows a name the
    // project file does not have.
    function commitName() {
        if (!nameArea.editing)
            return
        nameArea.editing = false
        const newName = nameInput.text.trim()
        const oldName = globalEditMetadata.projectName
        if (newName.length === 0 || newName === oldName)
            return
        globalEditMetadata.projectName = newName
        if (!mainWindow.saveProject()) {
            globalEditMetadata.projectName = oldName
            return
        }
        KorvantaEditor.historyListModel().updateProjectName(KorvantaEditor.metadataPath(), newName)
        if (typeof gRecordClient !== "undefined" && gRecordClient)
            gRecordClient.notifyHistoryListChanged()
    }

    function cancelName() {
        nameInput.text = globalEditMetadata.projectName
        nameArea.editing = false
    }

    function startEditing() {
        nameInput.text = globalEditMetadata.projectName
        nameArea.editing = true
        nameInput.forceActiveFocus()
        nameInput.selectAll()
    }

    function openHistory() {
        InfoEdit.clickFile()
        if (!historyWindow) {
            const component = Qt.createComponent("qrc:/KorvantaUtilsUI/SettingsModule/HistoryProjectWindow.qml")
            if (component.status === Component.Ready) {
                historyWindow = component.createObject(null, {
                    historyListModel: KorvantaEditor.historyListModel(),
                    checkProjectResourcesExist: function(filePath) {
                        return KorvantaEditor.checkProjectResourcesExist(filePath)
                    }
                })
            } else {
                console.warn("[QML] history window not available:", component.errorString())
            }
        }
        if (!historyWindow)
            return
        mainWindow.pauseVideoForDialog()
        historyWindow.show()
        historyWindow.raise()
        historyWindow.requestActivate()
    }

    function openExport() {
        if (!exportDialog) {
            const component = Qt.createComponent("qrc:/qml/Popup/ExportDialog.qml")
            if (component.status === Component.Ready)
                exportDialog = component.createObject(topBar, {
                    width: mainWindow.width - 4,
                    height: mainWindow.height - 4
                })
        }
        if (!exportDialog)
            return
        mainWindow.pauseVideoForDialog()
        exportDialog.openDialog()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 15

        Item {
            id: nameArea
            objectName: "nameArea"

            property bool editing: false
            readonly property int maxWidth: Math.max(0, topBar.width - topBar.rightPanelToolWidth)

            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: Math.min(maxWidth, editing ? nameInput.contentWidth + 4
                : Math.min(800, nameText.implicitWidth + (nameMouse.containsMouse ? editIcon.width + 6 : 0)))
            Layout.preferredHeight: Math.max(20, nameText.implicitHeight)

            OkuText {
                id: nameText
                objectName: "nameText"
                visible: !nameArea.editing
                width: Math.min(implicitWidth, nameArea.width - (editIcon.visible ? editIcon.width + 6 : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: globalEditMetadata.projectName
                font.pixelSize: 15
                font.weight: Font.Medium
                elide: Text.ElideRight
                opacity: nameMouse.containsMouse ? 1.0 : 0.6
            }
            OkuFontText {
                id: editIcon
                anchors.left: nameText.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                visible: !nameArea.editing && nameMouse.containsMouse
                text: "\ue62f"
                font.pixelSize: 16
            }
            MouseArea {
                id: nameMouse
                anchors.fill: parent
                visible: !nameArea.editing
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: topBar.startEditing()
            }
            TextInput {
                id: nameInput
                objectName: "nameInput"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: nameArea.editing
                clip: true
                maximumLength: 255
                font.family: OkuTheme.currentFontFamily
                font.pixelSize: 15
                font.weight: Font.Medium
                color: OkuTheme.textColor
                selectionColor: "#3b76ff"
                selectedTextColor: "white"
                selectByMouse: true
                cursorDelegate: Rectangle {
                    width: 2
                    color: "#3b76ff"
                    visible: nameInput.cursorVisible
                }
                onEditingFinished: topBar.commitName()
                onActiveFocusChanged: if (!activeFocus) topBar.commitName()
                Keys.onEscapePressed: topBar.cancelName()
            }
        }
        Item {
            Layout.fillWidth: true
        }
        IconTipButton {
            id: historyButton
            objectName: "historyButton"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredHeight: 28
            fontText: "\ue610"
            toolTipText: qsTr("History project")
            onClicked: topBar.openHistory()
        }
        Item {
            id: exportButton
            objectName: "exportButton"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredHeight: 32
            Layout.preferredWidth: Math.max(100, exportRow.implicitWidth + 32)
            width: Layout.preferredWidth
            opacity: exportMouse.containsMouse ? 0.9 : 1.0
            Behavior on opacity { NumberAnimation { duration: 150 } }

            Rectangle {
                anchors.fill: parent
                radius: 8
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "#2f46f5" }
                    GradientStop { position: 1.0; color: "#4982ff" }
                }
            }
            Row {
                id: exportRow
                anchors.centerIn: parent
                spacing: 8
                OkuFontText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    text: "\ue62b"
                    color: "white"
                    font.pixelSize: 20
                }
                OkuText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Export")
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                id: exportMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: topBar.openExport()
            }
        }
    }
}
