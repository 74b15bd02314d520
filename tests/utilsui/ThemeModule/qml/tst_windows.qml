import QtQuick
import QtQuick.Dialogs
import QtTest
import KorvantaUtilsUI 1.0

// Window placement, moving and resizing, tool windows, pointer tips and the pickers.
Item {
    id: top
    width: 600
    height: 500

    Component {
        id: plainWindow
        OkuWindow {
            property alias area: area
            width: 200; height: 100
            flags: Qt.Tool | Qt.FramelessWindowHint
            SystemMoveMouseArea { id: area; anchors.fill: parent }
        }
    }
    Component { id: toolWindow; OkuToolWindow { width: 120; height: 60 } }
    Component {
        id: resizeHost
        Item {
            property alias border: border
            property alias target: target
            QtObject {
                id: target
                property int edges: -1
                function startSystemResize(e) { edges = e; return true }
            }
            OkuWindowResizeBorder { id: border; targetWindow: target }
        }
    }
    Component {
        id: triangleHost
        Item {
            property alias tip: tip
            width: 40; height: 20
            OkuToolTipTriangle { id: tip; delay: 0; text: "Camera is off" }
        }
    }
    Component { id: fileDialog; SelectFileDialog {} }
    Component { id: folderDialog; SelectFolderDialog {} }

    SignalSpy { id: spy }

    TestCase {
        name: "Windows"
        when: windowShown

        function init() {
            spy.target = null
            spy.signalName = ""
            spy.clear()
        }

        function test_window_looks_data() {
            return [
                { tag: "dark", light: false, background: true, margins: 0, shadow: false, panel: "#191E22" },
                { tag: "light", light: true, background: true, margins: 16, shadow: true, panel: "#FFFFFF" },
                { tag: "light without panel", light: true, background: false, margins: 0, shadow: false, panel: "#FFFFFF" }
            ]
        }

        function test_window_looks(data) {
            const w = plainWindow.createObject(null, { lightStyle: data.light, backgroundVisible: data.background })
            compare(w.margins, data.margins)
            compare(w.qmlShadow, data.shadow)
            compare((w.flags & Qt.NoDropShadowWindowHint) !== 0, data.shadow)
            verify(Qt.colorEqual(w.backgroundColor, data.panel))
            w.destroy()
        }

        function test_show_window_center() {
            const parentWindow = plainWindow.createObject(null, { x: 100, y: 100, width: 800, height: 600 })
            const w = plainWindow.createObject(null, { width: 476, height: 200 })
            w.showWindowCenter(parentWindow)
            compare(w.x, 262)
            compare(w.y, 300)
            compare(w.width, 476)
            compare(w.height, 200)
            w.hide()
            const big = plainWindow.createObject(null, { width: 10000, height: 10000 })
            big.showWindowCenter(parentWindow)
            compare(big.x, parentWindow.screen.virtualX)
            compare(big.y, parentWindow.screen.virtualY)
            big.destroy()
            w.destroy()
            parentWindow.destroy()
        }

        function test_show_targ_bottom() {
            const w = toolWindow.createObject(null, { autoClose: false })
            w.showTargBottom(top, 5, 3)
            const corner = top.mapToGlobal(0, top.height)
            compare(w.x, corner.x + 5)
            compare(w.y, corner.y + 3)
            // No room below the screen's bottom: above the item, its bottom addY above the top.
            const low = toolWindow.createObject(null, { autoClose: false, height: 5000 })
            low.showTargBottom(top, 0, 3)
            compare(low.y, top.mapToGlobal(0, 0).y - 3 - 5000)
            low.destroy()
            w.destroy()
        }

        function test_manual_move() {
            const w = plainWindow.createObject(null, { x: 200, y: 200 })
            w.show()
            tryCompare(w, "visible", true)
            waitForRendering(w.contentItem)
            const x0 = w.x, y0 = w.y
            mousePress(w.area, 10, 10)
            mouseMove(w.area, 40, 20)
            mouseRelease(w.area, 40, 20)
            tryCompare(w, "x", x0 + 30)
            tryCompare(w, "y", y0 + 10)
            compare(w.area.clickPos, Qt.point(10, 10))
            w.area.dragTarget = null
            mousePress(w.area, 10, 10)
            mouseMove(w.area, 60, 60)
            mouseRelease(w.area, 60, 60)
            wait(50)
            compare(w.x, x0 + 30)
            w.destroy()
        }

        function test_resize_handles_geometry() {
            const host = resizeHost.createObject(top, { width: 1192, height: 718 })
            const topHandle = findChild(host.border, "topHandle")
            compare(topHandle.x, 8)
            compare(topHandle.x + topHandle.width, 1184)
            const left = findChild(host.border, "leftHandle")
            compare(left.y, 8)
            compare(left.y + left.height, 710)
            const corner = findChild(host.border, "bottomRightHandle")
            compare(corner.width, 8)
            compare(corner.height, 8)
            host.destroy()
        }

        function test_resize_handles_data() {
            return [
                { tag: "left", handle: "leftHandle", edges: Qt.LeftEdge },
                { tag: "top", handle: "topHandle", edges: Qt.TopEdge },
                { tag: "bottom-right", handle: "bottomRightHandle", edges: Qt.RightEdge | Qt.BottomEdge },
                { tag: "top-right", handle: "topRightHandle", edges: Qt.RightEdge | Qt.TopEdge }
            ]
        }

        function test_resize_handles(data) {
            const host = resizeHost.createObject(top, { width: 200, height: 100 })
            const handle = findChild(host.border, data.handle)
            mousePress(handle, handle.width / 2, handle.height / 2)
            mouseRelease(handle, handle.width / 2, handle.height / 2)
            compare(host.target.edges, data.edges)
            host.target.edges = -1
            host.border.enabled = false
            mousePress(handle, handle.width / 2, handle.height / 2)
            mouseRelease(handle, handle.width / 2, handle.height / 2)
            compare(host.target.edges, -1)
            host.destroy()
        }

        function test_tool_window_hides_when_inactive() {
            const w = toolWindow.createObject(null, { x: 50, y: 50 })
            w.show()
            tryCompare(w, "active", true, 3000)
            top.Window.window.requestActivate()
            tryCompare(w, "visible", false, 3000)
            w.autoClose = false
            w.show()
            tryCompare(w, "active", true, 3000)
            top.Window.window.requestActivate()
            tryCompare(top.Window.window, "active", true, 3000)
            compare(w.visible, true)
            w.destroy()
        }

        // Where the item lies in the 600 x 500 window -> side and pointer offset of its tip.
        function test_triangle_placement_data() {
            return [
                { tag: "room below", x: 280, y: 100, start: Qt.AlignBottom, side: Qt.AlignBottom, offset: -2 },
                { tag: "at the bottom", x: 280, y: 480, start: Qt.AlignBottom, side: Qt.AlignTop, offset: -2 },
                { tag: "no room above", x: 280, y: 0, start: Qt.AlignTop, side: Qt.AlignBottom, offset: -2 },
                { tag: "right edge", x: 560, y: 100, start: Qt.AlignBottom, side: Qt.AlignBottom, offset: "overflow" }
            ]
        }

        function test_triangle_placement(data) {
            const host = triangleHost.createObject(top, { x: data.x, y: data.y })
            const tip = host.tip
            tip.alignment = data.start
            tip.visible = true
            tryCompare(tip, "opened", true)
            compare(tip.alignment, data.side)
            const expected = data.offset === "overflow" ? Math.trunc(data.x + 20 + tip.width / 2 - 600) - 2 : data.offset
            compare(tip.horizontalOffset, expected)
            compare(tip.implicitWidth, Math.min(300, tip.contentItem.implicitWidth) + 16)
            tip.visible = false
            host.destroy()
        }

        function test_picker_titles_data() {
            return [
                { tag: "several", multiple: true, save: false, title: "Select Files", mode: FileDialog.OpenFiles },
                { tag: "one", multiple: false, save: false, title: "Select File", mode: FileDialog.OpenFile },
                { tag: "save", multiple: true, save: true, title: "Select File", mode: FileDialog.SaveFile }
            ]
        }

        function test_picker_titles(data) {
            const d = fileDialog.createObject(null, { isSelectMultiple: data.multiple })
            if (data.save)
                d.fileMode = FileDialog.SaveFile
            compare(d.dialog.fileMode, data.mode)
            compare(d.dialog.title, data.save ? "Select File" : data.title)
            d.destroy()
        }

        function test_picker_paths_data() {
            return [
                { tag: "blank", url: "file:///tmp/my%20video.mp4", path: "/tmp/my video.mp4" },
                { tag: "non-ASCII", url: "file:///tmp/%C3%BCber%E5%BD%95.png", path: "/tmp/über录.png" },
                { tag: "percent, number sign, question mark", url: "file:///tmp/a%25b%23c%3F.srt", path: "/tmp/a%b#c?.srt" }
            ]
        }

        function test_picker_paths(data) {
            const d = fileDialog.createObject(null)
            compare(d.toLocalPath(data.url), data.path)
            const f = folderDialog.createObject(null)
            compare(f.toLocalPath(data.url), data.path)
            f.destroy()
            d.destroy()
        }

        function test_picker_host_follows_dialog() {
            const d = fileDialog.createObject(null)
            spy.target = d
            spy.signalName = "selectFilesPath"
            d.showDialog("/tmp")
            tryCompare(d.dialog, "visible", true)
            compare(d.visible, true)
            // The dialog drawn by Qt Quick Dialogs itself needs a host with room for it.
            verify(d.width >= 600 && d.height >= 400)
            d.dialog.reject()
            tryCompare(d, "visible", false)
            compare(spy.count, 0)
            d.showDialog()
            tryCompare(d.dialog, "visible", true)
            d.dialog.close()
            tryCompare(d, "visible", false)
            d.destroy()
        }
    }
}
