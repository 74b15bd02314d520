import QtQuick
import KorvantaUtilsUI
import korvanta_core 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// Whether the recorded cursor is drawn, at what size and from which cursor set; nothing to
// choose where the recording's picture shows the cursor itself.
Column {
    id: mousePanel

    spacing: 10

    OkuText {
        objectName: "cursorInPictureNote"
        visible: globalEditMetadata.cursorInPicture
        width: parent.width
        wrapMode: Text.WordWrap
        font.pixelSize: OkuTheme.fontSizeSmall
        text: qsTr("The desktop recorded the cursor into the picture, so no second cursor is drawn over it.")
    }

    SettingSwitchRow {
        objectName: "cursorSwitchRow"
        visible: !globalEditMetadata.cursorInPicture
        text: qsTr("Cursor display")
        checked: globalEditMetadata.showCursor
        onToggled: {
            InfoEdit.clickHideCursor()
            funcSetting.setShowCursor(!globalEditMetadata.showCursor)
        }
    }

    Column {
        objectName: "cursorDetails"
        width: parent.width
        spacing: 10
        visible: globalEditMetadata.showCursor && !globalEditMetadata.cursorInPicture

        SettingSliderRow {
            objectName: "cursorSizeRow"
            text: qsTr("Cursor size")
            valueText: globalEditMetadata.cursorSize
            from: 1
            to: 8
            stepSize: 1
            value: globalEditMetadata.cursorSize
            onMoved: value => funcSetting.setCursorSize(value)
            onDragged: isStart => {
                funcSetting.setCursorSize(globalEditMetadata.cursorSize, isStart)
                if (!isStart)
                    InfoEdit.clickCursorSize(String(globalEditMetadata.cursorSize))
            }
        }

        OkuText {
            text: qsTr("Cursor style")
            font.pixelSize: OkuTheme.fontSizeSmall
        }

        GridView {
            id: gridViewCursor
            objectName: "gridViewCursor"
            property int selItemIndex: -1
            width: mousePanel.width + 10
            height: Math.ceil(count / Math.max(1, Math.floor(width / 56))) * 56
            cellWidth: 56
            cellHeight: 56
            interactive: false
            // Fixed to its rows: no current item may scroll it.
            currentIndex: -1
            highlightFollowsCurrentItem: false
            delegate: Item {
                id: cursorCell
                required property int index
                required property string thumbnailUrl
                width: 56
                height: 56
                Rectangle {
                    objectName: "frame"
                    width: 52
                    height: 52
                    radius: 10
                    color: "transparent"
                    border.width: 1
                    border.color: gridViewCursor.selItemIndex === cursorCell.index ? OkuTheme.blueColor
                                : cellMouse.containsMouse ? "#1F000000" : "transparent"
                }
                Rectangle {
                    x: 2
                    y: 2
                    width: 48
                    height: 48
                    radius: 10
                    color: "#FFEDEEF0"
                    OkuImageMask {
                        anchors.fill: parent
                        radius: 10
                        fillMode: Image.PreserveAspectCrop
                        source: cursorCell.thumbnailUrl
                    }
                }
                MouseArea {
                    id: cellMouse
                    width: 52
                    height: 52
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        InfoEdit.selectCursorStyle()
                        funcSetting.setCursorStyle(gridViewCursor, cursorCell.index)
                    }
                }
            }
            onSelItemIndexChanged: {
                if (selItemIndex < 0 || !model)
                    return
                const id = model.data(model.index(selItemIndex, 0), CursorListModel.Id)
                const result = model.setSelectedById(id)
                console.debug("setCursorSelectedById:", id, result)
            }
            Component.onCompleted: {
                const catalog = globalEditMetadata.cursorListModel
                let selected = -1
                for (let i = 0; catalog && i < catalog.rowCount(); ++i) {
                    if (catalog.data(catalog.index(i, 0), CursorListModel.IsSelect)) {
                        selected = i
                        break
                    }
                }
                model = catalog
                selItemIndex = selected
            }
        }
    }
}
