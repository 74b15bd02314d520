import QtQuick
import KorvantaUtilsUI
import "../InfoEvent/InfoEdit.js" as InfoEdit

// How the screen zoom animates and how closely the drawn cursor follows the recorded mouse.
// The highlight follows the project, so undo and redo move it; hovering shows a preview.
Column {
    id: effectPanel

    readonly property var screenOptions: [
        { glyph: "\ue631", label: qsTr("Focused"), value: 0, preview: "qrc:/images/effect/screen-focused.gif",
          key: "Focused",
          description: qsTr("Animation stabilizes quickly making it easier to follow and read the content") },
        { glyph: "\ue634", label: qsTr("Smooth"), value: 1, preview: "qrc:/images/effect/screen-smooth.gif",
          key: "Smooth",
          description: qsTr("Animation is more fluid. Great for more creative content not focused on reading") }
    ]
    readonly property var cursorOptions: [
        { glyph: "\ue632", label: qsTr("Smooth"), value: 1, preview: "qrc:/images/effect/cursor-smooth.gif", key: "Smooth" },
        { glyph: "\ue633", label: qsTr("Medium"), value: 2, preview: "qrc:/images/effect/cursor-medium.gif", key: "Medium" },
        { glyph: "\ue635", label: qsTr("Fast"), value: 3, preview: "qrc:/images/effect/cursor-fast.gif", key: "Fast" },
        { glyph: "\ue636", label: qsTr("Original"), value: 0, preview: "", key: "Original" }
    ]

    spacing: 10

    QtObject {
        id: hoverState
        objectName: "hoverState"
        readonly property int screenHoverIndex: screenRow.hoverIndex
        readonly property int cursorHoverIndex: cursorRow.hoverIndex
    }

    function indexOfValue(options, value) {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === value)
                return i
        }
        return -1
    }

    component OptionRow: Row {
        id: optionRow
        property var options: []
        property int current: -1
        property int hoverIndex: -1
        signal chosen(int index)
        readonly property int maxItemWidth: Math.floor((width - 10 * (options.length - 1)) / options.length)
        spacing: 10
        Repeater {
            model: optionRow.options
            delegate: Rectangle {
                id: tile
                required property int index
                required property var modelData
                readonly property bool lit: optionRow.current === index
                objectName: "option" + index
                width: optionRow.maxItemWidth
                height: tileColumn.height + 24
                radius: 8
                color: lit ? "#1A3B76FF" : tileMouse.containsMouse ? "#FFE3E5E8" : "#FFEDEEF0"
                border.width: lit ? 1 : 0
                border.color: OkuTheme.blueColor
                Column {
                    id: tileColumn
                    // Narrower side room than the tile's 10 px where four options share the row.
                    x: Math.min(10, (parent.width - 48) / 2)
                    y: 12
                    width: parent.width - 2 * x
                    spacing: 12
                    OkuFontText {
                        width: parent.width
                        text: tile.modelData.glyph
                        font.pixelSize: 20
                        color: tile.lit ? OkuTheme.textColor : OkuTheme.textAltMediumColor
                    }
                    OkuText {
                        width: parent.width
                        text: tile.modelData.label
                        font.pixelSize: OkuTheme.fontSizeMicro
                        wrapMode: Text.WrapAnywhere
                        elide: Text.ElideNone
                        horizontalAlignment: Text.AlignHCenter
                        color: tile.lit ? OkuTheme.textColor : OkuTheme.textAltMediumColor
                    }
                }
                MouseArea {
                    id: tileMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: optionRow.hoverIndex = tile.index
                    onExited: {
                        if (optionRow.hoverIndex === tile.index)
                            optionRow.hoverIndex = -1
                    }
                    onClicked: optionRow.chosen(tile.index)
                }
            }
        }
    }

    component PreviewArea: Column {
        id: previewArea
        property string source: ""
        readonly property bool open: source !== ""
        width: parent ? parent.width : 0
        Item {
            width: parent.width
            height: previewArea.open ? 12 : 0
            Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
        Item {
            id: gifArea
            width: parent.width
            height: previewArea.open ? 48 : 0
            clip: true
            Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            AnimatedImage {
                objectName: "previewGif"
                anchors.centerIn: parent
                width: 274
                height: 48
                visible: previewArea.open && gifArea.height === 48
                source: previewArea.source
                playing: visible
            }
        }
    }

    OkuText {
        text: qsTr("Screen animation style")
        font.pixelSize: OkuTheme.fontSizeSmall
    }
    OptionRow {
        id: screenRow
        objectName: "screenRow"
        width: parent.width
        options: effectPanel.screenOptions
        current: effectPanel.indexOfValue(options, Number(globalEditMetadata.screenAnimationStyle))
        onChosen: index => {
            InfoEdit.resultScreenAnimation(options[index].key)
            funcSetting.setScreenAnimStyle(options[index].value)
        }
    }
    OkuText {
        objectName: "screenDescription"
        width: parent.width
        wrapMode: Text.WrapAnywhere
        elide: Text.ElideNone
        font.pixelSize: OkuTheme.fontSize14
        color: OkuTheme.textAltMediumColor
        readonly property int shownIndex: hoverState.screenHoverIndex >= 0 ? hoverState.screenHoverIndex : screenRow.current
        text: shownIndex >= 0 ? effectPanel.screenOptions[shownIndex].description : ""
    }
    PreviewArea {
        objectName: "screenPreview"
        source: hoverState.screenHoverIndex >= 0 ? effectPanel.screenOptions[hoverState.screenHoverIndex].preview : ""
    }

    OkuText {
        text: qsTr("Cursor movement speed")
        font.pixelSize: OkuTheme.fontSizeSmall
    }
    OptionRow {
        id: cursorRow
        objectName: "cursorRow"
        width: parent.width
        options: effectPanel.cursorOptions
        current: effectPanel.indexOfValue(options, Number(globalEditMetadata.cursorAnimationStyle))
        onChosen: index => {
            InfoEdit.resultCursorAnimation(options[index].key)
            funcSetting.setCursorAnimStyle(options[index].value)
        }
    }
    PreviewArea {
        objectName: "cursorPreview"
        source: hoverState.cursorHoverIndex >= 0 ? effectPanel.cursorOptions[hoverState.cursorHoverIndex].preview : ""
    }
}
