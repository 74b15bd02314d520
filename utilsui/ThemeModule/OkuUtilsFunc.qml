pragma Singleton
import QtQuick
import KorvantaUtilsUI

// Functions the windows share: placement, screens and coordinates, formatting, paths and URLs,
// and the export option lists.
QtObject {
    id: utils

    // Screens, logical and pixel rectangles

    function devicePixelRatio(tScreen) {
        if (!tScreen || tScreen.devicePixelRatio === undefined || !(tScreen.devicePixelRatio > 0))
            return 1.0
        return tScreen.devicePixelRatio
    }

    function screenRect(s, isPixel) {
        const r = isPixel ? OkuUtilsFunc.devicePixelRatio(s) : 1
        return Qt.rect(s.virtualX, s.virtualY, s.width * r, s.height * r)
    }

    function getScreenForPoint(point, isPixel) {
        const screens = Qt.application.screens
        for (let i = 0; i < screens.length; ++i) {
            if (isPointInRect(point, screenRect(screens[i], isPixel === true)))
                return screens[i]
        }
        for (let i = 0; i < screens.length; ++i) {
            const s = screens[i]
            if ((point.x >= s.virtualX && point.x <= s.virtualX + s.width)
                    || (point.y >= s.virtualY && point.y <= s.virtualY + s.height))
                return s
        }
        console.log("getScreenForPoint screen use default screen")
        return screens.length > 0 ? screens[0] : null
    }

    function getAllScreenRect() {
        const screens = Qt.application.screens
        if (screens.length === 0)
            return Qt.rect(0, 0, 0, 0)
        let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity
        for (let i = 0; i < screens.length; ++i) {
            const s = screens[i]
            left = Math.min(left, s.virtualX)
            top = Math.min(top, s.virtualY)
            right = Math.max(right, s.virtualX + s.width)
            bottom = Math.max(bottom, s.virtualY + s.height)
        }
        return Qt.rect(left, top, right - left, bottom - top)
    }

    function getScreenPixelRect(index) {
        const screens = Qt.application.screens
        if (index >= screens.length)
            return Qt.rect(0, 0, 0, 0)
        return screenRect(screens[index], true)
    }

    function getRealScreenPixel(tScreen) {
        const r = OkuUtilsFunc.devicePixelRatio(tScreen)
        return Qt.rect(tScreen.virtualX, tScreen.virtualY, Math.floor(tScreen.width * r), Math.floor(tScreen.height * r))
    }

    function pixelToLogical(rect) {
        const s = getScreenForPoint(getRectCenterPoint(rect), true)
        if (!s) {
            console.trace()
            console.log("pixelToLogical screen is null:", rect)
            return rect
        }
        const r = OkuUtilsFunc.devicePixelRatio(s)
        return Qt.rect((rect.x - s.virtualX) / r + s.virtualX, (rect.y - s.virtualY) / r + s.virtualY,
                       rect.width / r, rect.height / r)
    }

    function logicalToPixel(rect, screen) {
        if (!screen)
            return rect
        const r = OkuUtilsFunc.devicePixelRatio(screen)
        return Qt.rect((rect.x - screen.virtualX) * r + screen.virtualX, (rect.y - screen.virtualY) * r + screen.virtualY,
                       rect.width * r, rect.height * r)
    }

    function globalRectToScreenRect(globalRect, screen) {
        const s = screen ? screen : getScreenForPoint(getRectCenterPoint(globalRect), true)
        if (!s) {
            console.log("globalRectToScreenRect screen is null:", globalRect)
            return globalRect
        }
        return Qt.rect(globalRect.x - s.virtualX, globalRect.y - s.virtualY, globalRect.width, globalRect.height)
    }

    function rectContainsRect(outerRect, innerRect) {
        return innerRect.x >= outerRect.x && innerRect.y >= outerRect.y
            && innerRect.x + innerRect.width <= outerRect.x + outerRect.width
            && innerRect.y + innerRect.height <= outerRect.y + outerRect.height
    }

    function isPointInRect(point, rect) {
        return point.x >= rect.x && point.x <= rect.x + rect.width
            && point.y >= rect.y && point.y <= rect.y + rect.height
    }

    function getRectCenterPoint(rect) {
        return Qt.point(rect.x + rect.width / 2, rect.y + rect.height / 2)
    }

    function normalizedRect(rect) {
        let r = { x: rect.x, y: rect.y, width: rect.width, height: rect.height }
        if (r.width < 0) {
            r.x += r.width
            r.width = -r.width
        }
        if (r.height < 0) {
            r.y += r.height
            r.height = -r.height
        }
        return r
    }

    // Window placement

    function centreOnScreen(window, s) {
        const w = window.width, h = window.height
        window.x = s.virtualX + (s.width - w) / 2
        window.y = s.virtualY + (s.height - h) / 2
        window.width = w
        window.height = h
    }

    function showBottom(rect, window, spacing, isBootomTop, isRaise) {
        spacing = spacing === undefined ? 0 : spacing
        isBootomTop = isBootomTop === undefined ? true : isBootomTop
        isRaise = isRaise === undefined ? true : isRaise
        if (!window || !window.screen)
            return
        let s = getScreenForPoint(getRectCenterPoint(rect), false)
        if (!s)
            return
        if (s.virtualX !== window.screen.virtualX || s.virtualY !== window.screen.virtualY)
            centreOnScreen(window, s)
        const left = s.virtualX, top = s.virtualY, right = s.virtualX + s.width, bottom = s.virtualY + s.height
        let x = rect.x + rect.width / 2 - window.width / 2
        x = Math.max(left, Math.min(x, right - window.width))
        let y = rect.y + rect.height + spacing
        if (y + window.height > bottom) {
            if (isBootomTop) {
                y = rect.y + rect.height - window.height - spacing
                if (y + window.height > bottom)
                    y = rect.y - window.height - spacing
            } else {
                y = rect.y - window.height - spacing
                if (y < top)
                    y = rect.y + rect.height - window.height - spacing
            }
        }
        window.x = x
        window.y = y
        if (isRaise)
            window.raise()
        window.show()
    }

    function showCenter(targRect, window) {
        const w = window.width, h = window.height
        window.x = targRect.x + targRect.width / 2 - w / 2
        window.y = targRect.y + targRect.height / 2 - h / 2
        window.width = w
        window.height = h
    }

    function checkWindowOutScreen(window) {
        if (!window || !window.screen)
            return
        const s = window.screen
        const screenLogical = Qt.rect(s.virtualX, s.virtualY, s.width, s.height)
        if (rectContainsRect(screenLogical, Qt.rect(window.x, window.y, window.width, window.height)))
            return
        window.x = s.virtualX + (s.width - window.width) / 2
        window.y = s.virtualY + (s.height - window.height) / 2
    }

    function showInScreen(window) {
        if (!window || !window.screen)
            return
        if (window.x < window.screen.virtualX)
            window.x = window.screen.virtualX
        if (window.y < window.screen.virtualY)
            window.y = window.screen.virtualY
    }

    // Room to keep free above the bottom of the screen: the spacing plus what the shell's
    // native bridge reports as taken at the bottom (its Dock or panel). The height is used as
    // reported: the bridge gives logical units already.
    function getDockHeight(addSpacing) {
        let spacing = addSpacing === undefined ? 12 : addSpacing
        const dock = (typeof gNativeEvent !== "undefined" && gNativeEvent) ? gNativeEvent.getDockGeometry()
                                                                           : Qt.rect(0, 0, 0, 0)
        console.log("dockRect = ", dock)
        if (dock.height > 0)
            spacing += dock.height + 12
        return spacing
    }

    // Formatting

    function pad2(n) {
        const s = String(n)
        return s.length < 2 ? "0" + s : s
    }

    function timestampToString(timestamp, format) {
        const d = new Date(timestamp * 1000)
        return format.replace(/yyyy/g, String(d.getFullYear()))
                     .replace(/MM/g, pad2(d.getMonth() + 1))
                     .replace(/dd/g, pad2(d.getDate()))
                     .replace(/hh/g, pad2(d.getHours()))
                     .replace(/mm/g, pad2(d.getMinutes()))
                     .replace(/ss/g, pad2(d.getSeconds()))
    }

    function getAgoTimeString(createdTime) {
        const created = new Date(createdTime * 1000)
        const now = new Date()
        if (created.getFullYear() === now.getFullYear() && created.getMonth() === now.getMonth()
                && created.getDate() === now.getDate()) {
            const d = Math.floor((now.getTime() - created.getTime()) / 1000)
            if (d < 60)
                return qsTranslate("QObject", "Just now")
            if (d < 3600)
                return qsTranslate("QObject", "%1min ago").arg(Math.floor(d / 60))
            return qsTranslate("QObject", "%1h ago").arg(Math.floor(d / 3600))
        }
        if (created.getFullYear() === now.getFullYear())
            return timestampToString(createdTime, "MM-dd")
        return timestampToString(createdTime, "yyyy-MM-dd")
    }

    function msToHourString(milliseconds, showHour) {
        const s = Math.floor(milliseconds / 1000)
        const hours = Math.floor(s / 3600)
        const minutes = Math.floor((s % 3600) / 60)
        const seconds = s % 60
        const tail = pad2(minutes) + ":" + pad2(seconds)
        return (showHour === true || hours > 0) ? pad2(hours) + ":" + tail : tail
    }

    function formatBytes(bytes, decimals) {
        decimals = decimals === undefined ? 2 : decimals
        const n = Number(bytes)
        if (!isFinite(n) || n <= 0)
            return "0 B" // nothing to count, or not a count at all
        const units = ["B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"]
        const i = Math.min(units.length - 1, Math.floor(Math.log(n) / Math.log(1024)))
        return parseFloat((n / Math.pow(1024, i)).toFixed(decimals)) + " " + units[i]
    }

    // Paths and URLs

    function isWinOS() {
        return Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    }

    function pathHead() {
        return isWinOS() ? "file:///" : "file://"
    }

    function isValidURL(url) {
        return /^https?:\/\/[^\s\/$.?#].[^\s]*$/i.test(String(url))
    }

    function transLocalPath(path) {
        const text = String(path)
        if (text.indexOf("qrc:") >= 0)
            return text
        if (isWinOS())
            return text.replace("file:///", "").replace("file:", "")
        return text.replace("file://", "")
    }

    function transResPath(path) {
        if (path === undefined || path === null || String(path) === "")
            return ""
        let text = String(path)
        if (text.indexOf("qrc:") >= 0 || isValidURL(text))
            return text
        if (text.startsWith("//"))
            return "file:" + QmlHelper.urlEncode(text)
        if (text.indexOf("file://") >= 0)
            return text
        text = ("file://" + text).replace("file:///", "")
        return "file:///" + QmlHelper.urlEncode(text)
    }

    // Option lists; the index of an entry is the stored value

    function getBgImageSuffix() {
        return ["jpg", "png", "jpeg", "bmp", "webp"]
    }

    function getFileBgImageSuffix() {
        return "(" + getBgImageSuffix().map(s => "*." + s).join(" ") + ")"
    }

    function getExportFormatList() {
        return ["MP4"]
    }

    function getExportResolutionList() {
        return [qsTr("Original"), "4K", "2K", "1080P", "720P"]
    }

    function getExportFrameRateList() {
        return ["60FPS", "50FPS", "30FPS", "25FPS", "24FPS", "20FPS", "10FPS"]
    }

    function getExportQualityList() {
        return [qsTr("Best"), qsTr("High"), qsTr("Medium"), qsTr("Low")]
    }
}
