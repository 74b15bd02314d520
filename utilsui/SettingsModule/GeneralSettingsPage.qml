import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// Where recordings, exported videos and speech models are kept.
Rectangle {
    id: page

    required property QtObject okuSettings

    color: OkuTheme.popupBackgroundColor
    radius: 12

    component FolderGroup: ColumnLayout {
        id: group
        property string key
        property alias caption: captionText.text
        property int captionPixelSize: 14
        spacing: 8
        OkuText {
            id: captionText
            Layout.fillWidth: true
            font.pixelSize: group.captionPixelSize
            font.bold: true
            color: OkuTheme.popupSubTextColor
        }
        FileSettingsLabel {
            id: field
            objectName: group.key + "Field"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Binding on text {
                value: page.okuSettings ? page.okuSettings[group.key] : ""
            }
            onTextChanged: {
                if (page.okuSettings && field.text !== page.okuSettings[group.key])
                    page.okuSettings[group.key] = field.text
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        FolderGroup {
            Layout.fillWidth: true
            key: "outputDir"
            caption: qsTranslate("QObject", "Recording File Save Location:")
            captionPixelSize: 15
        }
        Item { Layout.fillHeight: true }
        FolderGroup {
            Layout.fillWidth: true
            key: "exportedDir"
            caption: qsTranslate("QObject", "Exported File Save Location:")
        }
        Item { Layout.fillHeight: true }
        FolderGroup {
            Layout.fillWidth: true
            key: "aiModelDir"
            caption: qsTranslate("QObject", "AI Model Download Location:")
        }
    }
}
