import QtQuick
import KorvantaUtilsUI

// The product's logo, name, version and build and the address of its page. Typing the
// hidden key sequence here ends the process through QmlHelper.crash (which acts in debug
// mode only), for trying the crash reporter.
OkuWindow {
    id: window

    // The installation's "about_link" wins; else the page on the maker's site, when one is set.
    readonly property string productPageUrl: typeof gOkuSettings !== "undefined" && gOkuSettings
        ? gOkuSettings.getWebLinkByChildFiled("about_link", QmlHelper.makerSiteUrl("/Korvanta.html"))
        : QmlHelper.makerSiteUrl("/Korvanta.html")
    property string keySequence: ""
    readonly property string storedSequence: "BLAURDBUAL"

    title: qsTranslate("QObject", "About")
    modality: Qt.ApplicationModal
    flags: Qt.Tool | Qt.FramelessWindowHint
    lightStyle: true
    radius: 8
    width: 600 + 2 * margins
    height: 330 + 2 * margins

    function keyPressed(key) {
        const letters = {}
        letters[Qt.Key_Up] = "U"
        letters[Qt.Key_Down] = "D"
        letters[Qt.Key_Left] = "L"
        letters[Qt.Key_Right] = "R"
        letters[Qt.Key_B] = "B"
        letters[Qt.Key_A] = "A"
        const letter = letters[key]
        if (letter !== undefined) {
            keySequence += letter
            if (keySequence.length > storedSequence.length)
                keySequence = keySequence.slice(1)
        }
        if (keySequence === storedSequence)
            QmlHelper.crash(1)
    }

    function escapeHtml(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
    }

    function openProductPage() {
        if (productPageUrl === "") {
            console.warn("AboutWindow: no address of the product page is set; nothing to open")
            return
        }
        Qt.openUrlExternally(productPageUrl)
    }

    onVisibleChanged: {
        if (visible)
            keyCapture.forceActiveFocus()
    }
    Component.onCompleted: {
        if (productPageUrl === "")
            console.warn("AboutWindow: no address of the product page is set; no address line is shown")
    }

    // Holds the keyboard focus; keys pressed in its children (the title area takes the focus
    // when pressed) come up to it.
    Item {
        id: keyCapture
        objectName: "keyCapture"
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => window.keyPressed(event.key)

        SystemMoveMouseArea {
            id: titleArea
            x: window.margins
            y: window.margins
            width: parent.width - 2 * window.margins
            height: 60
            MacSystemBtns {
                objectName: "windowButtons"
                visible: OkuTheme.macLook
                x: 6
                y: 6
                onCloseClicked: window.close()
            }
        }

        Item {
            anchors.fill: parent
            anchors.margins: 30 + window.margins

            OkuImage {
                id: logo
                objectName: "logo"
                width: 60
                height: 60
                sourceSize: Qt.size(128, 128)
                source: "qrc:/KorvantaUtilsUI/images/logo.png"
            }
            OkuText {
                id: productName
                anchors.left: logo.right
                anchors.leftMargin: 24
                anchors.top: logo.top
                text: "Korvanta"
                font.pixelSize: 21
                font.weight: Font.DemiBold
                color: OkuTheme.popupTextColor
            }
            OkuText {
                id: versionLine
                objectName: "versionLine"
                anchors.left: productName.left
                anchors.top: productName.bottom
                anchors.topMargin: 14
                text: qsTranslate("About", "Version: %1 (Build %2)")
                      .arg(Qt.application.version)
                      .arg(typeof gOkuSettings !== "undefined" && gOkuSettings ? gOkuSettings.buildNumber() : "")
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: OkuTheme.popupSubTextColor
            }
            OkuText {
                objectName: "addressLine"
                anchors.left: productName.left
                anchors.top: versionLine.bottom
                anchors.topMargin: 8
                visible: window.productPageUrl !== ""
                textFormat: Text.RichText
                text: "<a href=\"" + window.escapeHtml(window.productPageUrl) + "\" style=\"color:"
                      + OkuTheme.urlLinkColor + ";\">" + window.escapeHtml(window.productPageUrl) + "</a>"
                font.pixelSize: 13
                color: OkuTheme.urlLinkColor
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: window.openProductPage()
                }
            }
        }
    }
}
