import QtQuick
import QtQuick.Dialogs
import KorvantaUtilsUI
import korvanta_core 1.0
import ".."
import "../InfoEvent/InfoEdit.js" as InfoEdit

// Background of the canvas (a wallpaper, a colour or an own image), padding and corners. The
// grids remember their chosen row; the catalog is told only while its kind is the current one.
Column {
    id: areaPanel

    property int bgTabSelIndex: -1
    readonly property int maxImageBytes: 10 * 1024 * 1024

    spacing: 10

    // A choice shown by a grid: a rounded 28-px picture in a 40-px cell with a frame round it.
    component ChoiceCell: Item {
        id: cell
        property bool highlighted: false
        property alias hovered: cellMouse.containsMouse
        default property alias content: picture.data
        signal activated()
        width: 40
        height: 40
        Rectangle {
            objectName: "frame"
            x: 0
            y: 0
            width: 32
            height: 32
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: cell.highlighted ? OkuTheme.blueColor : cell.hovered ? "#1F000000" : "transparent"
        }
        Item {
            id: picture
            x: 2
            y: 2
            width: 28
            height: 28
        }
        MouseArea {
            id: cellMouse
            x: 0
            y: 0
            width: 32
            height: 32
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: cell.activated()
        }
    }

    function gridHeight(count, gridWidth, cellSize) {
        const columns = Math.max(1, Math.floor(gridWidth / cellSize))
        return Math.ceil(count / columns) * cellSize
    }

    function applyWallpaper() {
        if (globalEditMetadata.backgroundType !== EditMetadata.Wallpaper || gridViewBg.selItemIndex < 0)
            return
        const model = globalEditMetadata.backgroundListModel
        const id = model.data(model.index(gridViewBg.selItemIndex, 0), BackgroundListModel.BackgroundIdRole)
        const result = model.setSelectedById(id)
        console.debug("setBgSelectedById:", id, result)
    }

    function applyColor() {
        if (globalEditMetadata.backgroundType !== EditMetadata.Color || gridViewColor.selItemIndex < 0)
            return
        const model = globalEditMetadata.backgroundColorListModel
        const id = model.data(model.index(gridViewColor.selItemIndex, 0), BackgroundColorListModel.Id)
        if (gridViewColor.selItemIndex === 0)
            model.setColorById(id, gridViewColor.selItemColor)
        const result = model.setSelectedById(id)
        console.debug("setColorSelectedById:", id, gridViewColor.selItemColor, result)
    }

    function applyImagePath(path) {
        const size = QmlHelper.getFileSize(path)
        console.debug("sel image file size:", size)
        if (size > maxImageBytes) {
            localImageArea.isShowFileInvalidTips = true
            tipsTimer.restart()
            return false
        }
        funcSetting.setBackgroundLocalImage(path)
        return true
    }

    // A drop of files: the first is applied when every one is an image we take.
    function acceptDrop(urls) {
        const paths = droppedImagePaths(urls)
        if (paths.length > 0)
            applyImagePath(paths[0])
    }

    // The paths of a drop, or an empty list when anything in it is not an image we take.
    function droppedImagePaths(urls) {
        const paths = []
        const suffixes = OkuUtilsFunc.getBgImageSuffix()
        for (let i = 0; i < urls.length; ++i) {
            const path = QmlHelper.urlDecode(OkuUtilsFunc.transLocalPath(String(urls[i])))
            if (QmlHelper.isDirectory(path))
                return []
            if (suffixes.indexOf(QmlHelper.getExtension(path).toLowerCase()) < 0)
                return []
            paths.push(path)
        }
        return paths
    }

    OkuText {
        text: qsTr("Background")
        font.pixelSize: OkuTheme.fontSizeSmall
    }

    Flickable {
        objectName: "bgTabStrip"
        width: parent.width
        height: 32
        contentWidth: bgTabs.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: bgTabs
            spacing: 10
            Repeater {
                model: [qsTr("wallpaper"), qsTr("Color"), qsTr("Image")]
                delegate: MRectangle {
                    id: bgTab
                    required property int index
                    required property string modelData
                    readonly property bool current: areaPanel.bgTabSelIndex === index
                    objectName: "bgTab" + index
                    width: Math.max(84, tabText.implicitWidth + 20)
                    height: 32
                    radius: 10
                    enableMouse: true
                    normalBgColor: current ? "#1A3B76FF" : "#0D000000"
                    hoverBgColor: current ? "#1A3B76FF" : "#1A000000"
                    normalBorderColor: current ? OkuTheme.blueColor : ""
                    borderWidth: current ? 1 : 0
                    OkuText {
                        id: tabText
                        anchors.centerIn: parent
                        text: bgTab.modelData
                        color: bgTab.current ? OkuTheme.blueColor : OkuTheme.textAltMediumColor
                    }
                    onClicked: {
                        areaPanel.bgTabSelIndex = index
                        if (index === 1)
                            InfoEdit.clickColor()
                        else if (index === 2)
                            InfoEdit.clickBackgroundCustom()
                    }
                }
            }
        }
    }

    Item {
        objectName: "bgSubPages"
        width: parent.width
        height: areaPanel.bgTabSelIndex === 0 ? gridViewBg.height
              : areaPanel.bgTabSelIndex === 1 ? gridViewColor.height
              : areaPanel.bgTabSelIndex === 2 ? localImageArea.height : 0
        clip: true
        Behavior on height { NumberAnimation { duration: 250 } }

        GridView {
            id: gridViewBg
            objectName: "gridViewBg"
            property int selItemIndex: -1
            width: areaPanel.width + 10
            height: areaPanel.gridHeight(count, width, 40)
            cellWidth: 40
            cellHeight: 40
            interactive: false
            // Fixed to its rows: no current item may scroll it.
            currentIndex: -1
            highlightFollowsCurrentItem: false
            visible: areaPanel.bgTabSelIndex === 0
            delegate: ChoiceCell {
                required property int index
                required property string backgroundThumbnailUrl
                highlighted: globalEditMetadata.backgroundType === EditMetadata.Wallpaper
                             && gridViewBg.selItemIndex === index
                OkuImageMask {
                    anchors.fill: parent
                    radius: 8
                    fillMode: Image.PreserveAspectCrop
                    sourceSize: Qt.size(56, 56)
                    asynchronous: true
                    source: backgroundThumbnailUrl
                    onStatusChanged: {
                        if (status === Image.Error)
                            source = "qrc:/images/background/default_image.png"
                    }
                }
                onActivated: {
                    InfoEdit.selectWallpaper()
                    funcSetting.setBackgroundImagePath(gridViewBg, index)
                }
            }
            onSelItemIndexChanged: areaPanel.applyWallpaper()
            Component.onCompleted: {
                model = globalEditMetadata.backgroundListModel
                if (!model)
                    return
                for (let i = 0; i < model.rowCount(); ++i) {
                    if (model.data(model.index(i, 0), BackgroundListModel.BackgroundSelectedRole)) {
                        selItemIndex = i
                        break
                    }
                }
            }
        }

        GridView {
            id: gridViewColor
            objectName: "gridViewColor"
            property int selItemIndex: -1
            property string selItemColor: ""
            width: areaPanel.width + 10
            height: areaPanel.gridHeight(count, width, 40)
            cellWidth: 40
            cellHeight: 40
            interactive: false
            // Fixed to its rows: no current item may scroll it.
            currentIndex: -1
            highlightFollowsCurrentItem: false
            visible: areaPanel.bgTabSelIndex === 1
            delegate: ChoiceCell {
                id: colorCell
                required property int index
                required property string color
                highlighted: globalEditMetadata.backgroundType === EditMetadata.Color
                             && gridViewColor.selItemIndex === index
                Image {
                    anchors.fill: parent
                    visible: index === 0
                    source: index === 0 ? "qrc:/images/background/select_color.png" : ""
                }
                Rectangle {
                    anchors.fill: parent
                    visible: index !== 0
                    radius: 8
                    color: colorCell.color
                    border.width: 1
                    border.color: "#14000000"
                }
                onActivated: {
                    if (index === 0) {
                        colorDialog.selectedColor = color
                        colorDialog.open()
                        return
                    }
                    InfoEdit.selectColor()
                    funcSetting.setBackgroundColor(gridViewColor, index, color)
                }
            }
            onSelItemIndexChanged: colorTimer.restart()
            onSelItemColorChanged: colorTimer.restart()
            Component.onCompleted: {
                model = globalEditMetadata.backgroundColorListModel
                if (!model)
                    return
                for (let i = 0; i < model.rowCount(); ++i) {
                    const index = model.index(i, 0)
                    if (model.data(index, BackgroundColorListModel.IsSelect)) {
                        selItemIndex = i
                        selItemColor = model.data(index, BackgroundColorListModel.Color)
                        break
                    }
                }
            }
        }

        Rectangle {
            id: localImageArea
            objectName: "localImageArea"
            property bool isShowFileInvalidTips: false
            readonly property bool lit: imageMouse.containsMouse || dropArea.containsDrag
            width: areaPanel.width
            height: 100
            radius: 8
            color: OkuTheme.backgroundColor
            visible: areaPanel.bgTabSelIndex === 2

            Image {
                anchors.fill: parent
                visible: localImageArea.lit
                source: "qrc:/images/background/img-upload-hover.png"
            }
            Column {
                anchors.centerIn: parent
                spacing: 6
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 24
                    height: 24
                    source: "qrc:/images/background/icon-upload.png"
                }
                OkuText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Click to select, drop image")
                    color: localImageArea.lit ? OkuTheme.blueColor : OkuTheme.textColor
                }
                OkuText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Supports jpg, png, jpeg formats.")
                    font.pixelSize: OkuTheme.fontSizeMicro
                    color: localImageArea.lit ? OkuTheme.blueColor : OkuTheme.textAltMediumColor
                }
            }
            MouseArea {
                id: imageMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    localImageArea.isShowFileInvalidTips = false
                    InfoEdit.clickUploadPhoto()
                    selectFileDialog.showDialog("")
                }
            }
            DropArea {
                id: dropArea
                anchors.fill: parent
                onDropped: drop => {
                    if (drop.hasUrls)
                        areaPanel.acceptDrop(drop.urls)
                }
            }
            Rectangle {
                objectName: "fileTips"
                anchors.centerIn: parent
                visible: localImageArea.isShowFileInvalidTips
                width: tipsRow.width + 20
                height: tipsRow.height + 16
                radius: 8
                color: "#FF3D2A0A"
                Row {
                    id: tipsRow
                    anchors.centerIn: parent
                    spacing: 6
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        source: "qrc:/images/background/icon-tips.png"
                    }
                    OkuText {
                        width: Math.min(217, implicitWidth)
                        text: qsTr("Maximum supported file size is 10MB.")
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        color: "#FFFFA033"
                    }
                }
            }
        }
    }

    SettingSliderRow {
        objectName: "paddingRow"
        text: qsTr("Padding")
        valueText: globalEditMetadata.padding
        from: 0
        to: 35
        stepSize: 1
        value: globalEditMetadata.padding
        onMoved: value => funcSetting.setPadding(value)
        onDragged: isStart => {
            funcSetting.setPadding(globalEditMetadata.padding, isStart)
            if (!isStart)
                InfoEdit.resultBackgroundPadding(String(globalEditMetadata.padding))
        }
    }

    SettingSliderRow {
        objectName: "cornerRow"
        text: qsTr("Rounded corners")
        valueText: Math.round(globalEditMetadata.roundCorner)
        from: 0
        to: 50
        stepSize: 1
        value: Math.round(globalEditMetadata.roundCorner)
        onMoved: value => funcSetting.setRoundCorner(value)
        onDragged: isStart => {
            funcSetting.setRoundCorner(globalEditMetadata.roundCorner, isStart)
            if (!isStart)
                InfoEdit.resultBackgroundCorner(String(Math.round(globalEditMetadata.roundCorner)))
        }
    }

    Timer {
        id: colorTimer
        interval: 20
        onTriggered: areaPanel.applyColor()
    }
    Timer {
        id: tipsTimer
        interval: 3000
        onTriggered: localImageArea.isShowFileInvalidTips = false
    }

    SelectFileDialog {
        id: selectFileDialog
        isSelectMultiple: false
        nameFilters: [OkuUtilsFunc.getFileBgImageSuffix()]
        onSelectFilesPath: filesPath => {
            if (filesPath.length < 1)
                return
            const path = filesPath[0]
            console.debug("img path:", path)
            areaPanel.applyImagePath(path)
            const size = QmlHelper.getImageSize(path)
            InfoEdit.resultUploadPhoto(size.width + "*" + size.height)
        }
    }

    ColorDialog {
        id: colorDialog
        objectName: "colorDialog"
        title: qsTr("Please select the color")
        selectedColor: "red"
        onAccepted: {
            InfoEdit.selectColor()
            funcSetting.setBackgroundColor(gridViewColor, 0, areaPanel.hexColor(selectedColor))
        }
    }

    function hexColor(c) {
        const hex = v => ("0" + Math.round(v * 255).toString(16)).slice(-2).toUpperCase()
        return "#" + hex(c.r) + hex(c.g) + hex(c.b)
    }

    Connections {
        target: globalEditMetadata
        function onBackgroundTypeChanged() {
            areaPanel.applyWallpaper()
            colorTimer.restart()
        }
    }
    Connections {
        target: rootSettingPanel
        function onTypeTabSelIndexChanged() {
            if (rootSettingPanel.typeTabSelIndex === RightPanel.SettingType.Area)
                areaPanel.bgTabSelIndex = globalEditMetadata.backgroundType
        }
    }
}
