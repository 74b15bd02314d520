import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// Asks the update check whether a newer version exists and shows the answer. It follows every
// result of the process' update check for its whole life, shown or hidden.
OkuWindow {
    id: dialog

    enum CheckState {
        Checking = 0,
        HasUpdate = 1,
        NoUpdate = 2,
        Error = 3
    }

    property int checkState: CheckUpdateDialog.Checking
    property string newVersion: ""
    property string newContent: ""
    property string newUrl: ""
    property bool important: false
    property bool autoCheck: true

    signal cancelClicked()
    signal updateClicked(string url)

    title: qsTranslate("QObject", "Check for updates")
    modality: Qt.ApplicationModal
    flags: Qt.Tool | Qt.FramelessWindowHint
    lightStyle: true
    radius: 12
    width: 600 + 2 * margins
    height: heightFor(checkState)

    function heightFor(state) {
        return (state === CheckUpdateDialog.HasUpdate ? 464 : 282) + 2 * margins
    }
    onCheckStateChanged: height = heightFor(checkState)

    // Only an https page is opened: newUrl is a property that anyone can set.
    function openUpdatePage() {
        const url = newUrl
        if (/^https:\/\/[^\/\s?#]+/i.test(url))
            Qt.openUrlExternally(url)
        else
            console.warn("CheckUpdateDialog: not opening a download page that is not an https address:", url)
        updateClicked(url)
        close()
    }

    Connections {
        target: QmlHelper
        function onCheckUpdateResult(version, content, url, isImportant) {
            dialog.newVersion = version
            dialog.newContent = content
            dialog.newUrl = url
            dialog.important = isImportant
            dialog.checkState = version !== "" ? CheckUpdateDialog.HasUpdate : CheckUpdateDialog.NoUpdate
            UsageEvents.send("", "", {}, "Info_Update_ixo",
                             { "e_update_ixo": version !== "" ? "Yes" : "No", "e_version": version })
        }
        // Comes right after the empty result of a failed check.
        function onCheckUpdateFailed(error) {
            dialog.checkState = CheckUpdateDialog.Error
        }
    }

    Component.onCompleted: {
        if (autoCheck)
            QmlHelper.checkUpdate()
    }

    Item {
        id: panel
        anchors.fill: parent
        anchors.margins: dialog.margins

        SubWindowTitleBar {
            id: titleBar
            title: qsTranslate("QObject", "Check for updates")
            buttonsLeftMargin: 20
            titlePixelSize: 17
            titleWeight: Font.DemiBold
            titleOpacity: 0.7
            onCloseClicked: dialog.close()
        }

        Item {
            id: content
            anchors.top: titleBar.bottom
            anchors.topMargin: 24
            anchors.bottom: buttons.top
            anchors.bottomMargin: 24
            anchors.left: parent.left
            anchors.right: parent.right

            ColumnLayout {
                objectName: "updateColumn"
                anchors.centerIn: parent
                spacing: 16
                visible: dialog.checkState === CheckUpdateDialog.HasUpdate

                OkuImage {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 60
                    Layout.preferredHeight: 60
                    sourceSize: Qt.size(96, 96)
                    source: "qrc:/KorvantaUtilsUI/images/logo.png"
                }
                OkuText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Korvanta"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: OkuTheme.popupTextColor
                }
                OkuText {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTranslate("QObject", "Version %1").arg(dialog.newVersion)
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    color: OkuTheme.popupSubTextColor
                }
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 520
                    Layout.preferredHeight: 140
                    radius: 12
                    color: "#F5F5F5"
                    OkuText {
                        objectName: "notes"
                        anchors.fill: parent
                        anchors.margins: 15
                        text: dialog.newContent !== "" ? dialog.newContent
                              : qsTranslate("QObject", "There is a new version %1").arg(dialog.newVersion)
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: OkuTheme.popupSubTextColor
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignTop
                    }
                }
            }

            ColumnLayout {
                objectName: "stateColumn"
                anchors.centerIn: parent
                spacing: 16
                visible: dialog.checkState !== CheckUpdateDialog.HasUpdate

                Item {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    OkuImage {
                        id: waiting
                        objectName: "waiting"
                        anchors.fill: parent
                        sourceSize: Qt.size(96, 96)
                        source: "qrc:/KorvantaUtilsUI/images/waiting.png"
                        visible: dialog.checkState === CheckUpdateDialog.Checking
                        RotationAnimator on rotation {
                            from: 0
                            to: 360
                            duration: 700
                            loops: Animation.Infinite
                            running: waiting.visible && dialog.visible
                        }
                    }
                    OkuFontText {
                        objectName: "stateGlyph"
                        anchors.fill: parent
                        visible: !waiting.visible
                        text: dialog.checkState === CheckUpdateDialog.Error ? "\ue63a" : "\ue63c"
                        font.pixelSize: 48
                        color: dialog.checkState === CheckUpdateDialog.Error ? OkuTheme.redColor : OkuTheme.greenColor
                    }
                }
                OkuText {
                    objectName: "stateTitle"
                    Layout.preferredWidth: 400
                    Layout.alignment: Qt.AlignHCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: dialog.checkState === CheckUpdateDialog.Error ? qsTranslate("QObject", "Failed to check for updates")
                          : dialog.checkState === CheckUpdateDialog.NoUpdate ? qsTranslate("QObject", "Congratulations!")
                          : qsTranslate("QObject", "Check for updates")
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    color: OkuTheme.popupTextColor
                }
                OkuText {
                    objectName: "stateSubTitle"
                    Layout.preferredWidth: 400
                    Layout.alignment: Qt.AlignHCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: dialog.checkState === CheckUpdateDialog.Error ? qsTranslate("QObject", "Please check your network connection.")
                          : dialog.checkState === CheckUpdateDialog.NoUpdate ? qsTranslate("QObject", "This is already the latest version.")
                          : qsTranslate("QObject", "Checking for a new version, please wait...")
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: OkuTheme.popupSubTextColor
                }
            }
        }

        Row {
            id: buttons
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 32
            height: 32
            spacing: 12

            OkuButton {
                objectName: "cancelButton"
                height: 32
                backgroundImplicitWidth: 100
                state: "Default"
                text: qsTranslate("QObject", "Cancel")
                visible: dialog.checkState === CheckUpdateDialog.Checking
                         || dialog.checkState === CheckUpdateDialog.HasUpdate
                onClicked: {
                    if (dialog.checkState === CheckUpdateDialog.Checking)
                        dialog.cancelClicked()
                    dialog.close()
                }
            }
            OkuButton {
                objectName: "updateButton"
                height: 32
                backgroundImplicitWidth: 100
                state: "Confirm"
                text: qsTranslate("QObject", "Update")
                visible: dialog.checkState === CheckUpdateDialog.HasUpdate
                onClicked: dialog.openUpdatePage()
            }
            OkuButton {
                objectName: "okButton"
                height: 32
                backgroundImplicitWidth: 100
                state: "Confirm"
                text: qsTranslate("QObject", "OK")
                visible: dialog.checkState === CheckUpdateDialog.NoUpdate
                         || dialog.checkState === CheckUpdateDialog.Error
                onClicked: dialog.close()
            }
        }
    }
}
