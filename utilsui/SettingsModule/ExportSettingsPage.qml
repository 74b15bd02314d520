import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// The parameters an export starts from.
Rectangle {
    id: page

    required property QtObject okuSettings

    color: OkuTheme.popupBackgroundColor
    radius: 12

    function sendChange(activity, attribute, text) {
        let attributes = {}
        attributes[attribute] = text
        UsageEvents.send("", "", {}, activity, attributes)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        OkuText {
            Layout.fillWidth: true
            text: qsTranslate("QObject", "Default export settings")
            font.pixelSize: 15
            font.bold: true
            // The light theme's textAltMediumColor: the page is white in either theme, where the
            // dark theme's (white) would not show.
            color: "#B2000000"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 24
            SettingsCaptionedComboBox {
                objectName: "exportFormatGroup"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                okuSettings: page.okuSettings
                key: "exportFormat"
                caption: qsTranslate("QObject", "Format")
                model: OkuUtilsFunc.getExportFormatList()
            }
            SettingsCaptionedComboBox {
                objectName: "exportResolutionGroup"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                okuSettings: page.okuSettings
                key: "exportResolution"
                caption: qsTranslate("QObject", "Resolution")
                model: OkuUtilsFunc.getExportResolutionList()
                onChosen: text => page.sendChange("Result_ChangeResolution_ixo", "e_resolution_ixo", text)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 24
            SettingsCaptionedComboBox {
                objectName: "exportFrameRateGroup"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                okuSettings: page.okuSettings
                key: "exportFrameRate"
                caption: qsTranslate("QObject", "Frame rate")
                model: OkuUtilsFunc.getExportFrameRateList()
                onChosen: text => page.sendChange("Result_ChangeFrame_ixo", "e_frame_ixo", text)
            }
            SettingsCaptionedComboBox {
                objectName: "exportQualityGroup"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                okuSettings: page.okuSettings
                key: "exportQuality"
                caption: qsTranslate("QObject", "Quality")
                model: OkuUtilsFunc.getExportQualityList()
                onChosen: text => page.sendChange("Result_ChangeQuality_ixo", "e_quality_ixo", text)
            }
        }
        Item { Layout.fillHeight: true }
    }
}
