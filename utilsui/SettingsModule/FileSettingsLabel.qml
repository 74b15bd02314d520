import QtQuick
import QtQuick.Dialogs
import Qt.labs.platform as Platform
import KorvantaUtilsUI

// A folder path on a tinted ground with a button that opens the platform's folder chooser;
// the chosen folder becomes the text as a plain local path.
OkuLabel {
    id: label

    color: OkuTheme.popupTextColor
    backgroundColor: "#14000000"
    radius: 8
    leftPadding: 12
    rightPadding: 8 + 24 + 8
    elide: Text.ElideMiddle

    function startFolder() {
        return text !== "" ? OkuUtilsFunc.transResPath(text)
                           : Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
    }

    // What an accepted choice does with the folder's URL.
    function acceptFolder(folderUrl) {
        let path = QmlHelper.urlDecode(OkuUtilsFunc.transLocalPath(String(folderUrl)))
        if (path.startsWith("Users/"))
            path = "/" + path
        text = path
    }

    OkuIconButton {
        objectName: "chooseButton"
        width: 24
        height: 24
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 0
        rightPadding: 0
        fontIcon: "\ue610"
        fontSize: 18
        onClicked: {
            chooser.currentFolder = label.startFolder()
            chooser.open()
        }
    }

    FolderDialog {
        id: chooser
        objectName: "folderDialog"
        title: qsTranslate("FileSettingsLabel", "Select Folder")
        onAccepted: label.acceptFolder(selectedFolder)
    }
}
