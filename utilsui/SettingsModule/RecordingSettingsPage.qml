import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// How recordings behave: three switches and the quality and countdown choices.
Rectangle {
    id: page

    required property QtObject okuSettings
    property bool ready: false

    color: OkuTheme.popupBackgroundColor
    radius: 12

    component SwitchRow: RowLayout {
        id: row
        property string key
        property alias caption: captionText.text
        OkuText {
            id: captionText
            Layout.fillWidth: true
            font.pixelSize: 14
            color: OkuTheme.popupSubTextColor
        }
        OkuSwitch {
            objectName: row.key + "Switch"
            Binding on checked {
                value: page.okuSettings ? page.okuSettings[row.key] : false
            }
            onCheckedChanged: {
                if (page.okuSettings && checked !== page.okuSettings[row.key])
                    page.okuSettings[row.key] = checked
            }
        }
    }

    function sendChange(activity, attribute, exAttribute, text) {
        let attributes = {}
        attributes[attribute] = text
        let exAttributes = {}
        exAttributes[exAttribute] = text
        UsageEvents.send("Setting", activity, attributes, activity + "_ixo", exAttributes)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        SwitchRow {
            Layout.fillWidth: true
            key: "autoZoomEffects"
            caption: qsTranslate("QObject", "Automatically generate zoom effects")
        }
        SwitchRow {
            Layout.fillWidth: true
            key: "hideDesktopIcons"
            caption: qsTranslate("QObject", "Hide desktop icons during recording")
        }
        SwitchRow {
            Layout.fillWidth: true
            key: "hideTaskbar"
            caption: qsTranslate("QObject", "Hide the taskbar during recording")
        }
        Item { Layout.preferredHeight: 8 }
        RowLayout {
            Layout.fillWidth: true
            spacing: 24
            SettingsCaptionedComboBox {
                objectName: "recordingQualityGroup"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                okuSettings: page.okuSettings
                key: "recordingQuality"
                ready: page.ready
                caption: qsTranslate("QObject", "Recording quality")
                model: ["Best", "High", "Medium", "Low"]
                onChosen: text => page.sendChange("Result_ChangeQuality", "Quality", "e_quality_ixo", text)
            }
            SettingsCaptionedComboBox {
                objectName: "recordingCountdownGroup"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                okuSettings: page.okuSettings
                key: "recordingCountdown"
                ready: page.ready
                caption: qsTranslate("QObject", "Recording countdown")
                model: ["0S", "1S", "2S", "3S", "4S", "5S", "6S", "7S", "8S", "9S", "10S"]
                onChosen: text => page.sendChange("Result_ChangeCountdown", "Countdown", "e_countdown_ixo", text)
            }
        }
        Item { Layout.fillHeight: true }
    }

    Component.onCompleted: ready = true
}
