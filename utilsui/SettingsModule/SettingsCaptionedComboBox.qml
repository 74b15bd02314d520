import QtQuick
import QtQuick.Layouts
import KorvantaUtilsUI

// A caption over a drop-down that shows one index setting and stores the user's choice. Only
// a choice that differs from the stored value is stored and announced, so neither building
// the page nor a change arriving from the other program counts as the user's.
ColumnLayout {
    id: group

    property QtObject okuSettings: null
    property string key: ""
    property alias caption: captionText.text
    property alias model: combo.model
    property bool ready: true
    readonly property alias comboBox: combo

    signal chosen(string text)

    spacing: 8

    OkuText {
        id: captionText
        Layout.fillWidth: true
        font.pixelSize: 14
        color: OkuTheme.popupSubTextColor
    }
    OkuComboBox {
        id: combo
        objectName: "comboBox"
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        Binding on currentIndex {
            value: group.okuSettings ? group.okuSettings[group.key] : 0
        }
        onCurrentIndexChanged: {
            if (!group.ready || !group.okuSettings || currentIndex < 0
                    || currentIndex === group.okuSettings[group.key])
                return
            group.okuSettings[group.key] = currentIndex
            group.chosen(textAt(currentIndex))
        }
    }
}
