import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
import KorvantaUtilsUI

// An invisible, application-modal host for the platform's folder dialog that delivers the
// chosen folder as a plain local path; hidden whenever the dialog is not open.
Window {
    id: host

    property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    readonly property alias dialog: dialog

    signal selectedFolder(string folderPath)

    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    visible: false
    // Where no platform dialog exists, Qt Quick Dialogs draws its own inside the host window:
    // the host then needs the room of a dialog, centred on its screen.
    width: 760
    height: 520

    function toLocalPath(url) {
        return QmlHelper.urlDecode(OkuUtilsFunc.transLocalPath(String(url)))
    }

    function showDialog(pathFolder) {
        console.debug("Show OpenFolderDialog folder:", pathFolder)
        if (screen)
            OkuUtilsFunc.centreOnScreen(host, screen)
        show()
        dialog.currentFolder = OkuUtilsFunc.transResPath(pathFolder)
        dialog.open()
        if (!dialog.visible)
            host.close()
    }

    FolderDialog {
        id: dialog
        title: qsTr("Select Folder")
        onAccepted: {
            host.close()
            console.debug("OpenFolderDialog Accepted, folder:", selectedFolder)
            host.selectedFolder(host.toLocalPath(selectedFolder))
        }
        onRejected: {
            host.close()
            console.debug("OpenFolderDialog Rejected")
        }
        onVisibleChanged: {
            if (!visible)
                host.close()
        }
    }
}
