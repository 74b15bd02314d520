import QtQuick
import QtTest
import QtQuick.Controls
import QtQuick.Layouts
import KorvantaUtilsUI 1.0

// Sizes and placements of the menus, window menu, combo drop-down, tool tips and message boxes.
Item {
    id: top
    width: 600
    height: 500

    FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/iconfont.ttf" }

    Component {
        id: menu3
        OkuMenu {
            OkuMenuItem { text: "One" }
            OkuMenuItem { text: "Two" }
            OkuMenuItem { text: "Three" }
        }
    }
    Component { id: emptyMenu; OkuMenu {} }
    Component {
        id: windowMenu
        OkuWindowMenu {
            OkuMenuItem { implicitWidth: 150; text: "Camera"; ButtonGroup.group: buttonGroup }
            OkuMenuItem { implicitWidth: 150; text: "Off"; ButtonGroup.group: buttonGroup }
        }
    }
    Component { id: row; OkuMenuItem { text: "Row" } }
    // A device menu: rows from a list that may be refilled while the menu is open.
    Component {
        id: listMenu
        OkuWindowMenu {
            property alias entries: entries
            Column {
                Layout.fillWidth: true
                Repeater {
                    id: entries
                    model: ListModel {}
                    delegate: OkuMenuItem { required property string name; implicitWidth: 150; text: name }
                }
            }
            OkuMenuItem { implicitWidth: 150; text: "None" }
        }
    }
    Rectangle { id: opener; x: 40; y: 300; width: 120; height: 30 }
    Component { id: separator; OkuMenuSeparator {} }
    Component { id: lightItem; Item { property bool lightStyle: true } }
    Component {
        id: combo
        OkuComboBox { x: 10; y: 10; width: 120; height: 36 }
    }
    Component {
        id: tipHost
        Item {
            property alias tip: tip
            x: 200; y: 200; width: 100; height: 40
            OkuToolTip { id: tip; text: "Delete"; delay: 0 }
        }
    }
    Component { id: messageBox; OkuMessageBox {} }
    Component { id: messagePopup; OkuMessageBoxPopup { parent: top } }
    Component { id: fontButton; OkuFontButton {} }

    TestCase {
        name: "Geometry"
        when: windowShown

        function test_menu_sizes() {
            const empty = emptyMenu.createObject(top)
            compare(empty.implicitWidth, 140)
            compare(empty.implicitHeight, 40)
            const m = menu3.createObject(top)
            m.open()
            tryCompare(m, "opened", true)
            compare(m.implicitHeight, 32 * 3 + 5 * 2 + 16)
            compare(m.height, 122)
            m.close()
            m.destroy()
            empty.destroy()
        }

        function test_menu_row_geometry_data() {
            return [
                { tag: "narrow", width: 90, iconHeight: 20 },
                { tag: "wide", width: 100, iconHeight: 32 }
            ]
        }

        function test_menu_row_geometry(data) {
            const r = row.createObject(top, { width: data.width, fontText: "\ue6af" })
            compare(r.implicitHeight, 32)
            compare(r.iconHeight, data.iconHeight)
            const check = findChild(r, "checkMark")
            compare(check.height, data.iconHeight)
            compare(check.width, 16)
            r.destroy()
        }

        function test_menu_row_implicit_width() {
            const r = row.createObject(top, { text: "" })
            compare(r.implicitWidth, 100 + 14)
            r.enabledSubMenu = true
            const arrow = findChild(r, "submenuArrow")
            compare(arrow.x, r.width - arrow.width - 8)
            compare(arrow.rotation, -90)
            r.destroy()
        }

        function test_separator_size() {
            const s = separator.createObject(top)
            compare(s.implicitWidth, 124)
            compare(s.implicitHeight, 9)
            verify(Qt.colorEqual(s.contentItem.color, OkuTheme.contrastMediumColor))
            s.destroy()
            const light = lightItem.createObject(top)
            const ls = separator.createObject(light)
            verify(Qt.colorEqual(ls.contentItem.color, OkuTheme.popupSplitLineColor))
            light.destroy()
        }

        function test_window_menu_size() {
            const m = windowMenu.createObject(null)
            compare(m.width, 166)
            compare(m.height, 80)
            m.addSize = Qt.size(30, 40)
            compare(m.width, 196)
            compare(m.height, 120)
            m.autoClose = false
            m.show()
            const panel = findChild(m.contentItem, "menuPanel")
            tryCompare(panel, "width", 166)
            compare(panel.height, 80)
            compare(panel.x, 0)
            compare(panel.y, 0)
            m.isAlignLeft = false
            compare(panel.x, 30)
            m.hide()
            m.destroy()
        }

        // The list arrives after the menu was shown: the menu grows in place under its opener,
        // every row in it.
        function test_window_menu_refilled_while_open() {
            const m = listMenu.createObject(null)
            m.autoClose = false
            verify(m.showBelow(opener))
            const below = opener.mapToGlobal(0, opener.height)
            tryCompare(m, "visible", true)
            tryCompare(m, "y", below.y)
            const shownX = m.x
            const model = m.entries.model
            model.append({ name: "Sine source at 1000 Hz" })
            model.append({ name: "Voice" })
            wait(300)
            const panel = findChild(m.contentItem, "menuPanel")
            tryCompare(m, "height", 32 * 3 + 2 * (m.centerMargins + m.layerMargins))
            tryCompare(m, "y", below.y)
            tryCompare(m, "x", shownX)
            tryCompare(panel, "height", m.height - 2 * m.layerMargins)
            m.hide()
            m.destroy()
        }

        function test_combo_drop_down_data() {
            const eleven = []
            for (let i = 0; i <= 10; ++i)
                eleven.push(i + "S")
            return [
                { tag: "four", model: ["Best", "High", "Medium", "Low"], height: 152 },
                { tag: "eleven", model: eleven, height: 300 }
            ]
        }

        function test_combo_drop_down(data) {
            const c = combo.createObject(top, { model: data.model })
            c.popup.open()
            tryCompare(c.popup, "opened", true)
            compare(c.popup.height, data.height)
            compare(c.popup.width, 120)
            compare(c.popup.y, 38)
            compare(findChild(c, "arrow").rotation, 180)
            c.popup.close()
            tryCompare(c.popup, "visible", false)
            compare(findChild(c, "arrow").rotation, 0)
            c.width = 40
            compare(c.popup.width, 60)
            c.destroy()
        }

        function test_tool_tip_offsets() {
            const host = tipHost.createObject(top)
            const tip = host.tip
            tip.visible = true
            tryCompare(tip, "opened", true)
            compare(tip.x, (100 - tip.implicitWidth) / 2)
            compare(tip.y, -tip.implicitHeight - 10)
            verify(tip.implicitHeight >= 20)
            tip.text = "x".repeat(200)
            compare(tip.implicitWidth, 300 + 16)
            host.destroy()
        }

        function test_font_button_sizes_data() {
            return [
                { tag: "default", props: {}, width: 32, height: 32 },
                { tag: "no margins", props: { addMargins: false, fontSize: 40 }, width: 40, height: 40 }
            ]
        }

        function test_font_button_sizes(data) {
            const b = fontButton.createObject(top, data.props)
            compare(b.implicitWidth, data.width)
            compare(b.implicitHeight, data.height)
            b.destroy()
        }

        function test_message_box_size() {
            const box = messageBox.createObject(null, { messageText: "Delete this recording?" })
            compare(box.margins, 16)
            compare(box.width, 508)
            compare(box.height, 163)
            box.subMessageText = "line\n".repeat(8)
            verify(box.height > 163)
            box.destroy()
            const p = messagePopup.createObject(top, { messageText: "Overlap" })
            compare(p.width, 476)
            compare(p.height, 131)
            p.destroy()
        }

        function test_message_icon_rule_data() {
            return [
                { tag: "default icon, light", light: true, source: "qrc:/KorvantaUtilsUI/images/tipsIcon.png", shown: false },
                { tag: "caller icon, light", light: true, source: "qrc:/KorvantaUtilsUI/images/error.png", shown: true },
                { tag: "empty icon, light", light: true, source: "", shown: true },
                { tag: "default icon, dark", light: false, source: "qrc:/KorvantaUtilsUI/images/tipsIcon.png", shown: true }
            ]
        }

        function test_message_icon_rule(data) {
            const box = messageBox.createObject(null, { messageText: "m" })
            const body = box.centerBoxItem
            const before = body.implicitHeight
            body.lightStyle = data.light
            box.iconSource = data.source
            compare(findChild(body, "icon").visible, data.shown)
            const base = 44 + findChild(body, "message").implicitHeight + 8 + 58
            compare(body.implicitHeight, base + (data.shown ? 56 : 0))
            box.destroy()
        }
    }
}
