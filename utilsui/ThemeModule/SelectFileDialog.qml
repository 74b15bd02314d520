import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
import KorvantaUtilsUI

// An invisible, application-modal host for the platform's file dialog that delivers the chosen
// files as plain local paths. The host is hidden whenever the dialog is not open, so it can
// never block the application on its own.
Window {
    id: host

    property bool isSelectMultiple: true
    property alias nameFilters: dialog.nameFilters
    property alias fileMode: dialog.fileMode
    property alias defaultSuffix: dialog.defaultSuffix
    property alias currentFile: dialog.currentFile
    property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    readonly property alias dialog: dialog

    signal selectFilesPath(var filesPath)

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
        console.debug("Show OpenFileDialog folder:", pathFolder)
        if (screen)
            OkuUtilsFunc.centreOnScreen(host, screen)
        show()
        dialog.currentFolder = OkuUtilsFunc.transResPath(pathFolder)
        dialog.open()
        if (!dialog.visible)
            host.close()
    }

    FileDialog {
        id: dialog
        title: fileMode === FileDialog.OpenFiles ? qsTr("Select Files") : qsTr("Select File")
        fileMode: host.isSelectMultiple ? FileDialog.OpenFiles : FileDialog.OpenFile
        onAccepted: {
            host.close()
            console.debug("OpenFileDialog Accepted, paths:", selectedFiles)
            host.selectFilesPath(selectedFiles.map(url => host.toLocalPath(url)))
        }
        onRejected: {
            host.close()
            console.debug("OpenFileDialog Rejected")
        }
        onVisibleChanged: {
            if (!visible)
                host.close()
        }
    }
}
