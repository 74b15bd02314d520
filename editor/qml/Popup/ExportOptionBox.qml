import QtQuick
import KorvantaUtilsUI

// One option of the export dialog: its label and a box showing the chosen entry, which opens
// the option's menu just below it. The dialog's initCompleted selects the stored code.
Column {
    id: box

    property alias label: title.text
    property var options: []
    property var dialog: null
    // The dialog's code for this option, selected in the menu on initCompleted.
    property int code: 0
    readonly property alias menu: menu
    readonly property string shownText: selected.text

    signal chosen(int index, string text)

    height: 63
    spacing: 12

    Connections {
        target: box.dialog
        function onInitCompleted() {
            menu.setSelIndex(box.code)
            selected.text = menu.getSelItem()
        }
    }

    OkuText {
        id: title
        font.pixelSize: OkuTheme.fontSizeSmall
    }
    Rectangle {
        id: field
        width: box.width
        height: 32
        radius: 8
        color: mouse.containsMouse || mouse.pressed ? "#FFE0E0E0" : "#FFF0F0F0"

        OkuText {
            id: selected
            objectName: "selectedText"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            color: OkuTheme.contrastAltHighColor
            font.pixelSize: 14
        }
        Item {
            width: 16
            height: 16
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            OkuFontText {
                anchors.centerIn: parent
                text: "\ue607"
                color: "#4D4D4D"
                font.pixelSize: 14
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                field.forceActiveFocus()
                if (menu.opened)
                    return
                menu.width = field.width
                menu.y = field.height + 4
                menu.open()
            }
        }
        TypeSelectMenu {
            id: menu
            arrListModel: box.options
            onItemClicked: function(index) {
                selected.text = menu.getSelItem()
                box.chosen(index, selected.text)
            }
        }
    }
}
