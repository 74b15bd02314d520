import QtQuick
import KorvantaUtilsUI

// Every recorded project of the shared history, newest first: open it in the editor, reveal
// its file or delete it with its files.
OkuWindow {
    id: window

    required property var historyListModel
    required property var checkProjectResourcesExist
    // The project the confirmation box asks about, by path: the list may be reloaded (another
    // program added a recording) while the box is open.
    property string chosenForDeletion: ""

    title: qsTranslate("QObject", "History project")
    modality: Qt.ApplicationModal
    flags: Qt.Tool | Qt.FramelessWindowHint
    lightStyle: true
    radius: 20
    width: 700 + 2 * margins
    height: 469 + 2 * margins

    function openProject(filePath) {
        if (checkProjectResourcesExist && !checkProjectResourcesExist(filePath)) {
            UsageEvents.send("Error_OpenFile", "Info_FailedOpen", {}, "Info_FailedOpen_ixo", {})
            errorPopup.open()
            return
        }
        QmlHelper.launchEditor(filePath)
        window.close()
    }

    function requestDeletion(filePath) {
        if (QmlHelper.isProjectEditing(filePath)) {
            editingPopup.open()
            return
        }
        chosenForDeletion = filePath
        confirmBox.open()
    }

    function deleteChosen() {
        const path = chosenForDeletion
        chosenForDeletion = ""
        if (historyListModel && typeof historyListModel.removeHistoryByPath === "function")
            historyListModel.removeHistoryByPath(path)
    }

    Item {
        anchors.fill: parent
        anchors.margins: window.margins

        SubWindowTitleBar {
            id: titleBar
            title: qsTranslate("QObject", "History project")
            buttonsLeftMargin: 24
            onCloseClicked: window.close()
        }

        OkuListView {
            objectName: "list"
            anchors.top: titleBar.bottom
            anchors.topMargin: 32
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 4
            spacing: 10
            highlight: null
            model: window.historyListModel
            delegate: HistoryProjectItem {
                projectName: model.projectName || ""
                thumbnailPath: model.thumbnailPath || ""
                filePath: model.filePath || ""
                onClicked: window.openProject(filePath)
                onDeleteRequested: window.requestDeletion(filePath)
            }
        }

        OkuMessageBoxPopup {
            id: errorPopup
            objectName: "errorPopup"
            messageText: qsTranslate("QObject", "Project Error")
            subMessageText: qsTranslate("QObject", "Project resources are missing or corrupted. Please check if the files have been moved or deleted.")
            acceptText: qsTranslate("QObject", "OK")
            cancelButtonVisible: false
        }
        OkuMessageBoxPopup {
            id: editingPopup
            objectName: "editingPopup"
            iconSource: "qrc:/KorvantaUtilsUI/images/error.png"
            messageText: qsTranslate("QObject", "Unable to Delete")
            subMessageText: qsTranslate("QObject", "This project is currently being edited and cannot be deleted.")
            acceptText: qsTranslate("QObject", "OK")
            cancelButtonVisible: false
        }
    }

    OkuMessageBox {
        id: confirmBox
        objectName: "confirmBox"
        messageText: qsTranslate("QObject", "Confirm deletion? No recovery is possible after deletion.")
        onAccepted: window.deleteChosen()
        onRejected: window.chosenForDeletion = ""
        onMessageClosed: window.chosenForDeletion = ""
    }
}
