import QtQuick
import QtQuick.Window
import korvanta_core
import KorvantaEngine 1.0
import KorvantaRecordUI
import KorvantaUtilsUI
import "./PublicUI"
import "InfoEvent/InfoRecord.js" as InfoRecord

// The window gallery: thumbnails of the windows that can be recorded, narrowed to one
// application by the tiles above. A click on a thumbnail chooses that window.
Window {
    id: selectWindow

    property int selectedWindowIndex: -1
    property bool m_prepared: false
    readonly property var processModel: KorvantaEngine.windowListModel.processListModel

    signal windowSelected(var pixRect, var screenIndex, var windowDetail)
    signal cancelled()

    visible: false
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    title: qsTranslate("QObject", "Select Recording Window")

    function showMaximized(targetWindow) {
        const area = QmlHelper.getWindowScreenAvailableGeometry(targetWindow ? targetWindow : null)
        x = area.x
        y = area.y
        width = area.width
        height = area.height
        // The window system reports the change later: start afresh now.
        prepareShow()
        m_prepared = !visible
        visible = true
    }

    function prepareShow() {
        selectedWindowIndex = -1
        processModel.clearSelection()
        KorvantaEngine.refreshAvailableWindows()
    }

    onVisibleChanged: {
        if (visible && !m_prepared)
            prepareShow()
        m_prepared = false
    }

    Shortcut {
        sequence: "Esc"
        context: Qt.ApplicationShortcut
        enabled: selectWindow.visible
        onActivated: {
            // A key already on its way when the window hid finds the shortcut still there.
            if (selectWindow.visible)
                selectWindow.cancelled()
        }
    }

    OkuBlurBackground {
        anchors.fill: parent
    }

    Column {
        anchors.fill: parent
        anchors.margins: 80
        anchors.bottomMargin: 120
        spacing: 30

        // The hint sits 20 closer to the title than the column's spacing.
        Column {
            id: heading
            width: parent.width
            spacing: 10
            OkuText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTranslate("QObject", "Select a recording window")
                color: "#FFFFFF"
                font.pixelSize: 40
                font.bold: true
            }
            OkuText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTranslate("QObject", "Please open the window you want to record in; do not minimize it")
                color: OkuTheme.contrastAltCenterColor
                font.pixelSize: 16
                font.bold: true
            }
        }

        Row {
            id: filterRow
            objectName: "filterRow"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            component Tile: Rectangle {
                id: tile
                property bool selected: false
                property alias hovered: tileMouse.containsMouse
                signal clicked()
                width: 48
                height: 48
                radius: 12
                border.width: 2
                border.color: selected ? "#3d5afe" : "transparent"
                color: selected || hovered ? "#282828" : "#1A1A1A"
                MouseArea {
                    id: tileMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tile.clicked()
                }
            }

            Tile {
                objectName: "allWindowsTile"
                selected: selectWindow.processModel.selectedProcessName === ""
                onClicked: selectWindow.processModel.clearSelection()
                Image {
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    sourceSize: Qt.size(64, 64)
                    source: "qrc:/images/icons/allWindow.png"
                }
            }
            Repeater {
                model: selectWindow.processModel
                delegate: Tile {
                    objectName: "processTile_" + model.processName
                    selected: model.isSelected
                    onClicked: {
                        InfoRecord.recordWindow("Select_Application", { "Application": model.processName })
                        selectWindow.processModel.selectProcess(index)
                    }
                    Image {
                        id: processIcon
                        objectName: "processIcon"
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        fillMode: Image.PreserveAspectFit
                        source: model.processIcon
                    }
                    // Many X11 programs have no icon of their own: a generic one stands in.
                    OkuFontText {
                        objectName: "genericProcessIcon"
                        anchors.centerIn: parent
                        visible: processIcon.status === Image.Null || processIcon.status === Image.Error
                        text: "\ue6b0"
                        font.pixelSize: 30
                        color: "#B3FFFFFF"
                    }
                }
            }
        }

        OkuGridView {
            id: grid
            objectName: "windowGrid"
            width: parent.width
            height: parent.height - heading.height - filterRow.height - 2 * parent.spacing
            clip: true
            model: KorvantaEngine.windowListModel
            cellWidth: 394
            cellHeight: 271
            readonly property int columns: Math.max(1, Math.floor(width / cellWidth))
            leftMargin: Math.max(0, (width - columns * cellWidth) / 2)

            delegate: Item {
                width: grid.cellWidth
                height: grid.cellHeight
                Column {
                    anchors.fill: parent
                    anchors.leftMargin: 40
                    anchors.rightMargin: 40
                    anchors.topMargin: 18
                    anchors.bottomMargin: 18
                    spacing: 0
                    Item {
                        width: parent.width
                        height: parent.height - titleRow.height
                        OkuImageMask {
                            id: thumbnail
                            anchors.fill: parent
                            source: model.windowThumbnail
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            cache: false
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: thumbMouse.containsMouse
                            color: "#4D000000"
                            radius: thumbnail.radius
                        }
                        // The dashed rounded border, drawn inside so the line is not clipped.
                        Canvas {
                            anchors.fill: parent
                            visible: thumbMouse.containsMouse
                            onWidthChanged: requestPaint()
                            onHeightChanged: requestPaint()
                            onPaint: {
                                const ctx = getContext("2d")
                                ctx.reset()
                                ctx.strokeStyle = OkuTheme.purpleColorHigh
                                ctx.lineWidth = 2
                                ctx.setLineDash([3, 3])
                                ctx.roundedRect(1, 1, width - 2, height - 2, thumbnail.radius, thumbnail.radius)
                                ctx.stroke()
                            }
                        }
                        MouseArea {
                            id: thumbMouse
                            objectName: "thumbnail" + index
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                InfoRecord.recordWindow("Select_Window")
                                selectWindow.selectedWindowIndex = index
                                selectWindow.windowSelected(
                                    Qt.rect(model.windowGlobalX, model.windowGlobalY, model.windowWidth, model.windowHeight),
                                    model.windowScreenIndex,
                                    { "windowName": model.windowName, "windowIcon": model.windowIcon })
                            }
                        }
                    }
                    Row {
                        id: titleRow
                        width: parent.width
                        height: 32
                        spacing: 8
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            fillMode: Image.PreserveAspectFit
                            source: model.windowIcon
                        }
                        OkuText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 32
                            text: model.windowName
                            color: "#FFFFFF"
                            elide: Text.ElideRight
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                        }
                    }
                }
            }
        }
    }

    CancelRecordButton {
        objectName: "galleryCancelButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 20
        onClicked: selectWindow.cancelled()
    }
}
