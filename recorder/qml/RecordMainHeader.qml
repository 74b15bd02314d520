import QtQuick
import QtQuick.Layouts
import KorvantaEngine 1.0
import KorvantaUtilsUI
import "InfoEvent/InfoRecord.js" as InfoRecord

// The start panel's title bar: window buttons, title and the project library.
OkuRoundRectangle {
    id: header

    property alias moveTargetWindow: moveArea.dragTarget
    property var historyWindow: null

    cornersRadius: [8, 8, 0, 0]
    color: "transparent"
    borderWidth: 0

    function sendEvent(send) {
        try {
            send()
        } catch (e) {
        }
    }

    function openHistoryWindow() {
        sendEvent(() => InfoRecord.clickFile())
        if (!historyWindow) {
            const component = Qt.createComponent("qrc:/KorvantaUtilsUI/SettingsModule/HistoryProjectWindow.qml")
            if (component.status !== Component.Ready) {
                console.warn("[QML] history window:", component.errorString())
                return
            }
            historyWindow = component.createObject(historyButton, {
                historyListModel: KorvantaEngine.historyListModel,
                checkProjectResourcesExist: path => KorvantaEngine.checkProjectResourcesExist(path)
            })
        }
        historyWindow.show()
        historyWindow.raise()
        historyWindow.requestActivate()
        historyWindow.showWindowCenter(recordMainWindow)
    }

    SystemMoveMouseArea {
        id: moveArea
        anchors.fill: parent
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 6

        MacSystemBtns {
            objectName: "windowButtons"
            Layout.alignment: Qt.AlignVCenter
            isShowMinimizeBtn: true
            isShowMaximizeBtn: false
            onCloseClicked: {
                header.sendEvent(() => InfoRecord.home("Click_Close"))
                recordMainWindow.close()
            }
            onMinimizeClicked: {
                header.sendEvent(() => InfoRecord.home("Click_Minimum"))
                recordMainWindow.showMinimizedEx()
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            OkuText {
                objectName: "title"
                anchors.centerIn: parent
                text: qsTranslate("QObject", "Korvanta")
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: OkuTheme.popupTextColor
            }
        }
        IconTipButton {
            id: historyButton
            objectName: "fileLibraryButton"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredHeight: 28
            toolTipText: qsTranslate("QObject", "File Library")
            fontText: "\ue610"
            fontSize: 20
            color: button.down || button.hovered ? "#000000" : "#333333"
            backgroundColor: button.down ? "#22000000" : (button.hovered ? "#14000000" : "transparent")
            onClicked: header.openHistoryWindow()
        }
    }
}
