import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import Korvanta.Window 1.0
import KorvantaRecordUI
import KorvantaUtilsUI
import "../PublicUI"
import "../InfoEvent/InfoRecord.js" as InfoRecord

// One picking window, covering exactly its screen. Display mode offers the whole screen;
// region mode shows the region (the frame `zone` less bordingMargin on every side), dims the
// rest and offers a panel for the exact size and ratio. Positions are logical and local.
Window {
    id: holder

    property bool adjusting: false
    property int currentScreenIndex: 0
    property alias curScreen: pickingArea.curScreen
    property alias borderDotVisible: zone.borderDotVisible
    property int bordingMargin: 5
    property bool picking: pickingArea.visible
    property bool isOnTop: !(typeof debugMode !== "undefined" && debugMode)
    property rect lastValidRect: Qt.rect(0, 0, 0, 0)
    property var pickingHildManager: null
    property bool isFullScreenMode: true
    property bool autoPickingArea: false
    property bool m_alive: true
    readonly property real ratio: OkuUtilsFunc.devicePixelRatio(curScreen)
    readonly property real screenWidth: curScreen ? curScreen.width : width
    readonly property real screenHeight: curScreen ? curScreen.height : height
    readonly property int ratioIndex: {
        const m = pickingHildManager
        if (!m || !m.aspectRatioLocked)
            return 0
        const index = aspectCombo.model.indexOf(m.aspectRatioSize.width + ":" + m.aspectRatioSize.height)
        return index < 0 ? 0 : index
    }

    signal geometryChanged(var rect, var holder)
    signal startPicking()
    signal pickingAreaFinished(var holder)
    signal pickingScreenFinished(var holder)
    signal autoPickingAreaFinished(var holder)
    signal cancelButtonClicked()

    title: "PendralExcludeWnd"
    color: "transparent"

    function applyFlags() {
        flags = Qt.Tool | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
                | (isOnTop ? Qt.WindowStaysOnTopHint : 0)
    }

    Component.onCompleted: applyFlags()
    Component.onDestruction: m_alive = false

    function setHolderGemotry(rect) {
        x = rect.x
        y = rect.y
        width = rect.width
        height = rect.height
    }

    function regionRect() {
        return Qt.rect(zone.x + bordingMargin, zone.y + bordingMargin,
                       zone.width - 2 * bordingMargin, zone.height - 2 * bordingMargin)
    }

    function setRegion(rect) {
        zone.x = rect.x - bordingMargin
        zone.y = rect.y - bordingMargin
        zone.width = rect.width + 2 * bordingMargin
        zone.height = rect.height + 2 * bordingMargin
    }

    function setPixelRect(rect) {
        if (adjusting)
            return
        isFullScreenMode = false
        const vx = curScreen ? curScreen.virtualX : 0, vy = curScreen ? curScreen.virtualY : 0
        setRegion(Qt.rect((rect.x - vx) / ratio, (rect.y - vy) / ratio, rect.width / ratio, rect.height / ratio))
    }

    function getPixelRect() {
        const r = regionRect()
        const vx = curScreen ? curScreen.virtualX : 0, vy = curScreen ? curScreen.virtualY : 0
        return Qt.rect(r.x * ratio + vx, r.y * ratio + vy, r.width * ratio, r.height * ratio)
    }

    function setFull() {
        isFullScreenMode = true
        setRegion(Qt.rect(0, 0, width, height))
    }

    function enterPicking() {
        if (!autoPickingArea)
            return
        pickingArea.screenShot()
        pickingArea.visible = true
    }

    function leavePicking() {
        if (autoPickingArea) {
            pickingArea.clear()
            pickingArea.visible = false
        }
        updateMask()
    }

    function regionChanged() {
        updateMask()
        if (adjusting || picking)
            geometryChanged(getPixelRect(), zone)
    }

    function updateMask() {
        if (!m_alive)
            return
        Qt.callLater(placeSizePanel)
    }

    function placeSizePanel() {
        if (!m_alive)
            return
        const cx = zone.x + zone.width / 2, cy = zone.y + zone.height / 2
        if (isFullScreenMode || cx < 0 || cy < 0 || cx > width || cy > height) {
            if (sizePanel.visible)
                console.log("hide size display")
            sizePanel.visible = false
            return
        }
        const margin = 20
        const needed = sizePanel.height + cancelButton.height + 20
        if (height > zone.y + zone.height + needed) {
            sizePanel.x = zone.x + (zone.width - sizePanel.width) / 2
            sizePanel.y = zone.y + zone.height + margin
        } else if (zone.y > needed) {
            sizePanel.x = zone.x + (zone.width - sizePanel.width) / 2
            sizePanel.y = zone.y - needed - margin
        } else if (zone.x > sizePanel.width) {
            sizePanel.x = zone.x - margin - sizePanel.width
            sizePanel.y = (height - needed) / 2
        } else if (width > zone.x + zone.width + sizePanel.width) {
            sizePanel.x = zone.x + zone.width + margin
            sizePanel.y = (height - needed) / 2
        } else {
            sizePanel.x = (zone.x + zone.width - sizePanel.width) / 2
            sizePanel.y = zone.y + zone.height - needed - 20 - cancelButton.height - 20
        }
        sizePanel.visible = true
    }

    // Only regions wholly on one screen and at least 100 x 100 pixels are kept; anything else
    // goes back to the region before the drag or the edit.
    function checkedRectInScreen() {
        console.log("checkedRectInScreen called")
        const r = regionRect()
        const w = width, h = height
        if (r.x >= w || r.x + r.width <= 0 || r.y >= h || r.y + r.height <= 0) {
            const p = getPixelRect()
            const s = OkuUtilsFunc.getScreenForPoint(Qt.point(p.x + p.width / 2, p.y + p.height / 2), false)
            if (!s || !OkuUtilsFunc.rectContainsRect(OkuUtilsFunc.screenRect(s, true), p))
                setRegion(lastValidRect)
            return
        }
        if (r.x < 0 || r.y < 0 || r.x + r.width > w || r.y + r.height > h) {
            setRegion(lastValidRect)
            return
        }
        if (r.width * ratio < 100 || r.height * ratio < 100)
            setRegion(lastValidRect)
    }

    function typedSize(text, isWidth) {
        const trimmed = text.trim()
        const n = Number(trimmed)
        if (trimmed === "" || isNaN(n) || n < 0)
            return
        lastValidRect = regionRect()
        const m = pickingHildManager
        const locked = m && m.aspectRatioLocked
        const logical = n / ratio
        if (isWidth) {
            zone.width = logical + 2 * bordingMargin
            if (locked)
                zone.height = Math.round(logical * m.aspectRatioSize.height / m.aspectRatioSize.width) + 2 * bordingMargin
        } else {
            zone.height = logical + 2 * bordingMargin
            if (locked)
                zone.width = Math.round(logical * m.aspectRatioSize.width / m.aspectRatioSize.height) + 2 * bordingMargin
        }
        checkedRectInScreen()
        // The other windows and the manager follow a typed size as they follow a drag.
        geometryChanged(getPixelRect(), zone)
        const size = isWidth ? widthField.text + "*" + heightField.text
                             : Math.round((zone.width - 2 * bordingMargin) * ratio) + "*"
                               + Math.round((zone.height - 2 * bordingMargin) * ratio)
        InfoRecord.recordCustom("Result_EditSize", { "Size": size })
    }

    onAdjustingChanged: if (!adjusting) updateMask()

    // Brings the window back when something hid it.
    Timer {
        interval: 1000
        repeat: true
        running: !holder.visible && holder.m_alive
        onTriggered: {
            if (holder.visible || !holder.m_alive)
                return
            console.log("Retry show picking holder window")
            holder.visible = true
            holder.applyFlags()
            holder.updateMask()
        }
    }

    // The dimming around the region, ending at the region's edges.
    Rectangle {
        objectName: "dimTop"
        visible: !holder.isFullScreenMode
        color: "black"; opacity: 0.6
        x: 0; y: 0; width: holder.width
        height: Math.max(zone.y + holder.bordingMargin, 0)
    }
    Rectangle {
        objectName: "dimBottom"
        visible: !holder.isFullScreenMode
        color: "black"; opacity: 0.6
        x: 0; width: holder.width
        height: Math.max(holder.height - zone.y - zone.height + holder.bordingMargin, 0)
        y: holder.height - height
    }
    Rectangle {
        objectName: "dimLeft"
        visible: !holder.isFullScreenMode
        color: "black"; opacity: 0.6
        x: 0; y: Math.max(zone.y + holder.bordingMargin, 0)
        width: Math.max(zone.x + holder.bordingMargin, 0)
        height: Math.max(0, holder.height - y - Math.max(holder.height - zone.y - zone.height + holder.bordingMargin, 0))
    }
    Rectangle {
        objectName: "dimRight"
        visible: !holder.isFullScreenMode
        color: "black"; opacity: 0.6
        y: Math.max(zone.y + holder.bordingMargin, 0)
        width: Math.max(holder.width - zone.x - zone.width + holder.bordingMargin, 0)
        x: holder.width - width
        height: Math.max(0, holder.height - y - Math.max(holder.height - zone.y - zone.height + holder.bordingMargin, 0))
    }

    AdjustSizeItem {
        id: zone
        objectName: "zone"
        z: 2
        x: 0; y: 0; width: 100; height: 100
        window: zone
        showCenterRect: holder.picking || holder.isFullScreenMode
        aspectRatio: holder.pickingHildManager && holder.pickingHildManager.aspectRatioLocked
                     ? holder.pickingHildManager.aspectRatioSize.width / holder.pickingHildManager.aspectRatioSize.height
                     : -1
        enableAdjustHelper: !holder.isFullScreenMode && (containsMouse || anyResizing)
        onXChanged: holder.regionChanged()
        onYChanged: holder.regionChanged()
        onWidthChanged: holder.regionChanged()
        onHeightChanged: holder.regionChanged()
        onDragStarted: {
            holder.adjusting = true
            holder.lastValidRect = holder.regionRect()
        }
        onDragFinished: {
            holder.checkedRectInScreen()
            holder.adjusting = false
        }

        MouseArea {
            objectName: "moveArea"
            anchors.fill: parent
            visible: !holder.isFullScreenMode
            cursorShape: Qt.SizeAllCursor
            drag.target: zone
            drag.threshold: 0
            onPressed: {
                holder.adjusting = true
                holder.lastValidRect = holder.regionRect()
            }
            onReleased: {
                holder.checkedRectInScreen()
                holder.adjusting = false
            }
        }

        Item {
            objectName: "displayInfo"
            width: 400
            height: 200
            anchors.centerIn: parent
            visible: holder.isFullScreenMode && zone.containsMouse
            Column {
                anchors.centerIn: parent
                spacing: 8
                OkuText {
                    objectName: "screenNameText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: holder.curScreen && holder.curScreen.name ? holder.curScreen.name
                                                                    : qsTranslate("QObject", "Full Screen")
                    color: "#FFFFFF"
                    font.pixelSize: 48
                    font.bold: true
                }
                OkuText {
                    objectName: "screenSizeText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    // The window covers exactly its screen.
                    text: Math.round(holder.screenWidth * holder.ratio) + " * " + Math.round(holder.screenHeight * holder.ratio)
                          + " @ " + Math.round(QmlHelper.getScreenRefreshRate(holder.currentScreenIndex)) + "Hz"
                    color: "#FFFFFF"
                    font.pixelSize: 16
                    font.weight: Font.Medium
                }
                StartRecordingButton {
                    objectName: "displayStartButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    onClicked: {
                        InfoRecord.clickStart("Display")
                        holder.pickingScreenFinished(holder)
                    }
                }
                // 20 between the two buttons, the column's spacing included.
                Item { width: 1; height: 4 }
                CancelRecordButton {
                    objectName: "displayCancelButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    onClicked: {
                        InfoRecord.exitRecording("Display")
                        holder.cancelButtonClicked()
                    }
                }
            }
        }
    }

    Rectangle {
        id: sizePanel
        objectName: "sizePanel"
        z: 10
        visible: false
        width: 358
        height: 192
        radius: 8
        color: OkuTheme.aideAltColor
        onVisibleChanged: holder.updateMask()

        GridLayout {
            anchors.fill: parent
            anchors.margins: 20
            columns: 2
            rowSpacing: 12
            columnSpacing: 12
            OkuText { text: qsTranslate("QObject", "Size") }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                OkuTextField {
                    id: widthField
                    objectName: "widthField"
                    Layout.fillWidth: true
                    validator: IntValidator { bottom: 0 }
                    text: Math.round((zone.width - 2 * holder.bordingMargin) * holder.ratio)
                    onEditingFinished: holder.typedSize(text, true)
                }
                OkuText { text: "x" }
                OkuTextField {
                    id: heightField
                    objectName: "heightField"
                    Layout.fillWidth: true
                    validator: IntValidator { bottom: 0 }
                    text: Math.round((zone.height - 2 * holder.bordingMargin) * holder.ratio)
                    onEditingFinished: holder.typedSize(text, false)
                }
            }
            OkuText { text: qsTranslate("QObject", "Aspect Ratio") }
            OkuComboBox {
                id: aspectCombo
                objectName: "aspectCombo"
                Layout.fillWidth: true
                model: [qsTranslate("QObject", "Custom"), "16:9", "9:16", "4:3", "3:4", "1:1"]
                onCurrentTextChanged: {
                    const m = holder.pickingHildManager
                    if (!m)
                        return
                    InfoRecord.recordCustom("Click_AspectRatio")
                    if (currentIndex <= 0) {
                        m.unlockAspectRatio()
                        InfoRecord.resultCustomRatio("Custom")
                    } else {
                        const parts = currentText.split(":")
                        m.setMaskScale(Number(parts[0]), Number(parts[1]))
                        InfoRecord.resultCustomRatio(currentText)
                    }
                }
            }
            Binding {
                target: aspectCombo
                property: "currentIndex"
                value: holder.ratioIndex
            }
            StartRecordingButton {
                objectName: "regionStartButton"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                onClicked: {
                    InfoRecord.clickStart("Custom")
                    holder.pickingAreaFinished(holder)
                }
            }
        }
    }

    CancelRecordButton {
        id: cancelButton
        objectName: "regionCancelButton"
        z: 10
        x: sizePanel.x + (sizePanel.width - width) / 2
        y: sizePanel.y + sizePanel.height + 12
        onClicked: {
            InfoRecord.exitRecording("Custom")
            holder.cancelButtonClicked()
        }
    }

    PickingArea {
        id: pickingArea
        z: 2
        anchors.fill: parent
        visible: false
        onRectChanged: (rect) => holder.setRegion(rect)
        onStartPicking: holder.startPicking()
        onNeedRestore: {
            const r = holder.regionRect()
            if (r.width < 50 || r.height < 50)
                return
            let x = r.x, y = r.y, w = r.width, h = r.height
            if (x + w > holder.width) w = holder.width - x
            if (y + h > holder.height) h = holder.height - y
            if (x < 0) { w += x; x = 0 }
            if (y < 0) { h += y; y = 0 }
            if (x !== r.x || y !== r.y || w !== r.width || h !== r.height)
                holder.setRegion(Qt.rect(x, y, w, h))
            holder.autoPickingAreaFinished(holder)
        }
    }

    FloatingWindowHints {}
}
