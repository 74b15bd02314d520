import QtQuick
import KorvantaUtilsUI
import "../InfoEvent/InfoEdit.js" as InfoEdit

// Mutes the recorded microphone and system sound; a row shows only for a recorded track.
Column {
    id: audioPanel

    SettingSwitchRow {
        objectName: "microRow"
        text: qsTr("Microphone Mute")
        visible: globalEditMetadata.microAudioValid
        enabled: globalEditMetadata.microAudioValid
        checked: globalEditMetadata.muteMicro
        onToggled: {
            InfoEdit.clickMicrophoneMute()
            funcSetting.setMuteMicro(!globalEditMetadata.muteMicro)
        }
    }
    Item {
        objectName: "audioGap"
        width: parent.width
        height: 32
        visible: globalEditMetadata.microAudioValid && globalEditMetadata.systemAudioValid
    }
    SettingSwitchRow {
        objectName: "systemRow"
        text: qsTr("System audio mute")
        visible: globalEditMetadata.systemAudioValid
        enabled: globalEditMetadata.systemAudioValid
        checked: globalEditMetadata.muteSystem
        onToggled: {
            InfoEdit.clickSystemMute()
            funcSetting.setMuteSystem(!globalEditMetadata.muteSystem)
        }
    }
}
