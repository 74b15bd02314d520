import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// The body of a message box: an optional icon, the message, an optional sub-message, a slot
// for the caller's item and the No and Yes buttons. Dragging it moves its window. Callers'
// texts are shown as they are, never interpreted as markup.
SystemMoveMouseArea {
    id: body

    implicitHeight: 44 + (icon.visible ? 56 : 0)
                    + (message.visible ? message.implicitHeight + 8 : 0)
                    + (subMessageItem.visible ? subMessageItem.implicitHeight + 8 : 0)
                    + (customSlot.visible ? customSlot.implicitHeight + 8 : 0)
                    + 58
    property alias customItem: customSlot
    property int customItemHeight: 40
    property bool customItemFillHight: false
    property bool titleVisible: false
    property bool cancelButtonVisible: true
    property alias subMessage: subMessageItem
    property alias message: message
    property alias acceptButton: yesButton
    property alias rejectButton: noButton
    property alias imageSource: icon.source
    property string cancelText: qsTranslate("QObject", "No")
    property string acceptText: qsTranslate("QObject", "Yes")
    property alias messageText: message.text
    property alias subMessageText: subMessageItem.text
    property alias closeButton: closeGlyph
    property alias systemTitleLeft: titleLeft
    property bool isSetOpacity: false
    property bool lightStyle: true
    property bool closeButtonIsReject: true

    signal acceptClicked()
    signal rejectClicked()
    signal closeClicked()

    OkuSystemTitleLeft {
        id: titleLeft
        cap: noButton.visible ? 1 : 0
        onCloseClicked: closeGlyph.clicked()
    }

    OkuFontButton {
        id: closeGlyph
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        fontText: "\ue617"
        fontSize: 20
        visible: body.titleVisible && noButton.visible && !OkuTheme.macLook
        color: body.lightStyle ? (button.hovered ? "#66000000" : "#000000")
                               : button.checked ? OkuTheme.purpleColor
                               : button.hovered ? OkuTheme.contrastAltHighColor : OkuTheme.contrastAltCenterColor
        onClicked: body.closeButtonIsReject ? body.rejectClicked() : body.closeClicked()
    }

    Shortcut {
        sequence: "Esc"
        enabled: noButton.visible
        onActivated: body.rejectClicked()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.topMargin: 24
        anchors.rightMargin: 20
        anchors.bottomMargin: 20
        spacing: 8

        OkuImage {
            id: icon
            objectName: "icon"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            Layout.alignment: Qt.AlignHCenter
            sourceSize: Qt.size(96, 96)
            source: "qrc:/KorvantaUtilsUI/images/tipsIcon.png"
            // The default picture is drawn for dark grounds: a light body shows only a caller's.
            visible: !body.lightStyle || String(source).indexOf("tipsIcon") < 0
        }
        OkuText {
            id: message
            objectName: "message"
            Layout.fillWidth: true
            Layout.fillHeight: true
            font.pixelSize: OkuTheme.fontSizeTiny
            font.weight: Font.Medium
            color: body.lightStyle ? OkuTheme.popupTextColor : OkuTheme.textColor
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            horizontalAlignment: Text.AlignHCenter
        }
        OkuText {
            id: subMessageItem
            objectName: "subMessage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            font.pixelSize: OkuTheme.fontSizeTiny
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: body.lightStyle ? OkuTheme.popupSubTextColor : OkuTheme.textLowColor
            horizontalAlignment: Text.AlignHCenter
            visible: text !== ""
        }
        Item {
            id: customSlot
            visible: false
            Layout.fillWidth: true
            Layout.fillHeight: body.customItemFillHight
            Layout.preferredHeight: body.customItemHeight
            implicitHeight: body.customItemHeight
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.preferredHeight: 32
            spacing: 12
            Item { Layout.fillWidth: true }
            OkuButton {
                id: noButton
                objectName: "noButton"
                backgroundImplicitWidth: 100
                text: body.cancelText
                visible: body.cancelButtonVisible
                onClicked: body.rejectClicked()
            }
            OkuButton {
                id: yesButton
                objectName: "yesButton"
                state: "Confirm"
                backgroundImplicitWidth: 100
                text: body.acceptText
                onClicked: body.acceptClicked()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
