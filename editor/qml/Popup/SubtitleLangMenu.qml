import QtQuick
import QtQuick.Controls
import KorvantaUtilsUI

// The languages that caption generation accepts, five rows in view; the selected row carries
// a check, a click reports the row's index and closes.
MPopup {
    id: menu

    property int idxSel: 0
    // The keys as caption generation takes them, in the speech recogniser's order after "auto".
    readonly property var languageKeys: [
        "auto", "english", "chinese", "german", "spanish", "russian", "korean", "french", "japanese",
        "portuguese", "turkish", "polish", "catalan", "dutch", "arabic", "swedish", "italian", "indonesian",
        "hindi", "finnish", "vietnamese", "hebrew", "ukrainian", "greek", "malay", "czech", "romanian",
        "danish", "hungarian", "tamil", "norwegian", "thai", "urdu", "croatian", "bulgarian", "lithuanian",
        "latin", "maori", "malayalam", "welsh", "slovak", "telugu", "persian", "latvian", "bengali",
        "serbian", "azerbaijani", "slovenian", "kannada", "estonian", "macedonian", "breton", "basque",
        "icelandic", "armenian", "nepali", "mongolian", "bosnian", "kazakh", "albanian", "swahili",
        "galician", "marathi", "punjabi", "sinhala", "khmer", "shona", "yoruba", "somali", "afrikaans",
        "occitan", "georgian", "belarusian", "tajik", "sindhi", "gujarati", "amharic", "yiddish", "lao",
        "uzbek", "faroese", "haitian creole", "pashto", "turkmen", "nynorsk", "maltese", "sanskrit",
        "luxembourgish", "myanmar", "tibetan", "tagalog", "malagasy", "assamese", "tatar", "hawaiian",
        "lingala", "hausa", "bashkir", "javanese", "sundanese", "cantonese"
    ]

    signal itemClicked(int index)

    function displayName(key) {
        return key.split(" ").map(word => word.charAt(0).toUpperCase() + word.slice(1)).join(" ")
    }
    function setSelIndex(index) { idxSel = index }
    function setSelKey(key) {
        const index = languageKeys.indexOf(key)
        if (index >= 0)
            idxSel = index
    }
    function getNewLangName() { return qsTr(displayName(languageKeys[idxSel])) }
    function getNewLangKey() { return languageKeys[idxSel] }

    height: 176

    ListView {
        id: rows
        objectName: "rows"
        x: 8
        y: 8
        width: menu.width - 8
        height: 160
        clip: true
        model: menu.languageKeys
        delegate: SelectMenuRow {
            width: rows.width - 8
            text: qsTr(menu.displayName(modelData))
            selected: index === menu.idxSel
            onClicked: {
                menu.idxSel = index
                menu.itemClicked(index)
                menu.close()
            }
        }
    }
}
