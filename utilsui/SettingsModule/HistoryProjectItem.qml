import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// One recorded project: thumbnail, name and the edit, reveal and delete buttons. A click
// anywhere outside the buttons counts as "Edit Project".
Rectangle {
    id: row

    property string projectName: ""
    property string thumbnailPath: ""
    property string filePath: ""

    signal clicked()
    signal deleteRequested()

    width: ListView.view ? ListView.view.width - 16 : 200
    height: 80
    radius: 10
    color: area.containsMouse ? "#FFE0E0E0" : "#FFF0F0F0"

    component RowButton: IconTipButton {
        fontSize: 20
        iconBackgourndSize: 28
        radius: 6
        color: button.hovered || button.down ? "#000000" : "#333333"
        backgroundColor: button.down ? "#22000000" : button.hovered ? "#14000000" : "transparent"
    }

    MouseArea {
        id: area
        objectName: "rowArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.clicked()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 16
        spacing: 12

        Rectangle {
            objectName: "thumbnailBox"
            Layout.preferredWidth: 100
            Layout.preferredHeight: 60
            color: "#FFEFEFEF"
            radius: 8
            OkuImageMask {
                objectName: "thumbnail"
                anchors.fill: parent
                radius: 8
                fillMode: Image.PreserveAspectCrop
                source: row.thumbnailPath !== "" ? QmlHelper.pathToFileUrl(row.thumbnailPath) : ""
                visible: row.thumbnailPath !== ""
            }
        }
        OkuText {
            objectName: "name"
            Layout.fillWidth: true
            text: row.projectName
            elide: Text.ElideMiddle
            font.pixelSize: 14
            color: OkuTheme.popupTextColor
        }
        RowButton {
            objectName: "editButton"
            fontText: "\ue62f"
            toolTipText: qsTranslate("QObject", "Edit Project")
            onClicked: row.clicked()
        }
        RowButton {
            objectName: "locationButton"
            fontText: "\ue62d"
            toolTipText: qsTranslate("QObject", "Open File Location")
            onClicked: QmlHelper.locationFile(row.filePath)
        }
        RowButton {
            objectName: "deleteButton"
            fontText: "\ue62e"
            toolTipText: qsTranslate("QObject", "Delete")
            onClicked: row.deleteRequested()
        }
    }
}
