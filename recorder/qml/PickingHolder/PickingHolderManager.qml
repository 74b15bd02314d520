import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// Covers every screen with a picking window, keeps the one region the same on all of them
// and reports what the user picked as a pixel rectangle (a screen's logical top-left plus
// offsets and sizes in device pixels).
Item {
    id: manager

    property bool aspectRatioLocked: false
    property size aspectRatioSize: Qt.size(1, 1)
    property rect screenRecordRect: Qt.rect(0, 0, 0, 0)
    property int screenRecordIndex: 0
    property var screenWindowList: []
    property bool m_destroying: false
    property bool refrushHildering: false

    signal pickingAreaFinished(var index, var rect)
    signal pickingScreenFinished(var index, var rect, var screenName)
    signal startPicking()

    onScreenRecordRectChanged: {
        if (m_destroying)
            return
        for (const holder of screenWindowList)
            holder.setPixelRect(screenRecordRect)
    }

    function selectScreen() {
        refrushHilderScreen()
        for (const holder of screenWindowList)
            holder.setFull()
        console.log("Screen selection mode activated length:", screenWindowList.length)
    }

    function customSize() {
        refrushHilderScreen()
        for (const holder of screenWindowList)
            holder.enterPicking()
    }

    // Locks the region to wScale:hScale, keeping x, y and the height. The region stays on its
    // screen: moved left when it would pass the right edge, shrunk (ratio kept) when wider.
    function setMaskScale(wScale, hScale) {
        if (!(wScale > 0) || !(hScale > 0))
            return
        if (aspectRatioLocked && aspectRatioSize.width === wScale && aspectRatioSize.height === hScale)
            return
        aspectRatioSize = Qt.size(wScale, hScale)
        const r = screenRecordRect
        let x = r.x, width = Math.floor(r.height * wScale / hScale), height = r.height
        const s = OkuUtilsFunc.getScreenForPoint(Qt.point(r.x + r.width / 2, r.y + r.height / 2), true)
        if (s) {
            const extent = OkuUtilsFunc.getRealScreenPixel(s)
            if (width > extent.width) {
                width = extent.width
                height = Math.floor(width * hScale / wScale)
            }
            if (x + width > extent.x + extent.width)
                x = extent.x + extent.width - width
        }
        screenRecordRect = Qt.rect(x, r.y, width, height)
        aspectRatioLocked = true
    }

    function unlockAspectRatio() {
        aspectRatioLocked = false
    }

    function destructionHolder() {
        if (m_destroying)
            return
        m_destroying = true
        escShortcut.enabled = false
        const former = screenWindowList
        screenWindowList = []
        for (const holder of former) {
            holder.m_alive = false
            holder.visible = false
        }
        // Called from the windows' own handlers: they go at the next turn of the event loop.
        for (const holder of former)
            holder.destroy()
        m_destroying = false
    }

    function refrushHilderScreen() {
        if (refrushHildering)
            return
        refrushHildering = true
        destructionHolder()
        const screens = Qt.application.screens
        if (screens.length > 0) {
            const p = OkuUtilsFunc.getRealScreenPixel(screens[0])
            screenRecordRect = Qt.rect(p.x + 0.2 * p.width, p.y + 0.2 * p.height, 0.6 * p.width, 0.6 * p.height)
        }
        const list = []
        for (let i = 0; i < screens.length; ++i) {
            const s = screens[i]
            const holder = holderComponent.createObject(manager, { curScreen: s, screen: s })
            list.push(holder)
            // Placed before it is shown: a window shown first takes the screen at its default
            // place, whose scale would then convert the geometry.
            holder.setHolderGemotry(Qt.rect(s.virtualX, s.virtualY, s.width, s.height))
            holder.show()
            holder.pickingHildManager = manager
            holder.geometryChanged.connect(function(rect, zone) { manager.screenRecordRect = rect })
            holder.pickingAreaFinished.connect(function(h) {
                const index = h.currentScreenIndex
                const rect = h.getPixelRect()
                manager.destructionHolder()
                manager.pickingAreaFinished(index, rect)
            })
            holder.pickingScreenFinished.connect(function(h) {
                const index = h.currentScreenIndex
                const screen = h.curScreen
                const r = OkuUtilsFunc.devicePixelRatio(screen)
                const rect = Qt.rect(screen.virtualX, screen.virtualY, screen.width * r, screen.height * r)
                const name = screen.name
                manager.destructionHolder()
                manager.pickingScreenFinished(index, rect, name)
            })
            holder.startPicking.connect(manager.startPicking)
            holder.autoPickingAreaFinished.connect(function(h) {
                for (const other of manager.screenWindowList)
                    other.leavePicking()
            })
            holder.cancelButtonClicked.connect(manager.destructionHolder)
            holder.currentScreenIndex = i
            holder.setPixelRect(screenRecordRect)
        }
        screenWindowList = list
        refrushHildering = false
        escShortcut.enabled = true
    }

    Component {
        id: holderComponent
        ScreenHolderWindow {}
    }

    Shortcut {
        id: escShortcut
        sequence: "Esc"
        context: Qt.ApplicationShortcut
        enabled: false
        onActivated: {
            if (manager.m_destroying)
                return
            enabled = false
            const former = manager.screenWindowList
            manager.screenWindowList = []
            for (const holder of former) {
                holder.m_alive = false
                holder.visible = false
                holder.destroy()
            }
        }
    }
}
