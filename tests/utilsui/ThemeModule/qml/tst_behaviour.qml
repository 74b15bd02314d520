import QtQuick
import QtTest
import QtQuick.Controls
import KorvantaUtilsUI 1.0

// State and colour tables of the controls, message-box routing and the window loader.
Item {
    id: top
    width: 600
    height: 500

    Component { id: row; OkuMenuItem { text: "Row" } }
    Component { id: fontButton; OkuFontButton {} }
    Component { id: textField; OkuTextField { width: 120 } }
    Component { id: checkBox; OkuCheckBox { text: "Check" } }
    Component { id: switchControl; OkuSwitch { text: "Switch" } }
    Component { id: comboBox; OkuComboBox { model: ["A", "B"] } }
    Component { id: iconButton; OkuIconButton { text: "Folder" } }
    Component { id: slider; OkuSlider {} }
    Component { id: mRect; MRectangle { width: 20; height: 20 } }
    Component { id: mSwitch; MSwitch {} }
    Component { id: popup; OkuPopup { width: 100; height: 60 } }
    Component { id: messageBox; OkuMessageBox { messageText: "Delete?" } }
    Component { id: messagePopup; OkuMessageBoxPopup { messageText: "Overlap" } }
    Component { id: loader; OkuWindowLoader {} }
    Component { id: windowMenu; OkuWindowMenu { OkuMenuItem { text: "a" } } }
    Component { id: button; OkuButton { text: "Button" } }
    Component { id: macButtons; MacSystemBtns {} }
    Component { id: mImage; MImage { width: 16; height: 16; enableMouse: true } }
    Component { id: scrollBar; OkuScrollBar { orientation: Qt.Vertical; height: 100 } }
    Component {
        id: dialogMove
        OkuWindowDialogMove { width: 300; height: 200; OkuText { objectName: "inside"; text: "Body" } }
    }
    Component { id: roundShape; MRoundShape { width: 40; height: 40; radius: 8; contentItem: Component { Item { state: parent ? parent.state : "" } } } }
    Component { id: gradient; MLinearGradient { width: 80; height: 20 } }
    Component {
        id: roleCombo
        OkuComboBox {
            textRole: "name"
            model: ListModel { ListElement { name: "Best" } ListElement { name: "High" } }
        }
    }
    Component { id: tipButton; IconTipButton { toolTipText: "Settings" } }
    Component { id: lightItem; Item { property bool lightStyle: true; width: 300; height: 300 } }

    SignalSpy { id: spyA }
    SignalSpy { id: spyB }
    SignalSpy { id: spyC }

    TestCase {
        name: "Behaviour"
        when: windowShown

        function init() {
            OkuTheme.currentTheme = 0
            for (const spy of [spyA, spyB, spyC]) {
                spy.target = null
                spy.signalName = ""
                spy.clear()
            }
        }
        function cleanup() {
            OkuTheme.currentTheme = 0
        }

        function same(actual, expected, what) {
            verify(Qt.colorEqual(actual, expected), (what || "") + ": " + Qt.color(actual) + " != " + expected)
        }

        // Menu row backgrounds: [hovered, highlighted, checked, enabled, light] -> colour.
        function test_menu_row_colours_data() {
            return [
                { tag: "rest", hovered: false, highlighted: false, checked: false, enabled: true, light: false, bg: "transparent" },
                { tag: "highlighted", hovered: false, highlighted: true, checked: false, enabled: true, light: false, bg: "#1AA1BBFF" },
                { tag: "highlighted light", hovered: false, highlighted: true, checked: false, enabled: true, light: true, bg: "#14000000" },
                { tag: "checked", hovered: false, highlighted: false, checked: true, enabled: true, light: false, bg: "transparent" },
                { tag: "disabled highlighted", hovered: false, highlighted: true, checked: false, enabled: false, light: false, bg: "transparent" }
            ]
        }

        function test_menu_row_colours(data) {
            const host = data.light ? lightItem.createObject(top) : top
            const r = row.createObject(host, { highlighted: data.highlighted, checked: data.checked, enabled: data.enabled })
            same(r.backgroundColor, data.bg, "background")
            same(r.textColor, data.light ? "#000000" : "#FFFFFF", "text")
            compare(findChild(r, "caption").opacity, data.enabled ? 1 : 0.5)
            compare(findChild(r, "checkMark").text, data.checked ? "\ue606" : "")
            if (host !== top) host.destroy(); else r.destroy()
        }

        function test_menu_row_custom_checked() {
            const r = row.createObject(top, { checkable: false, leftCheckedIconVisible: true, customChecked: true })
            waitForRendering(r)
            compare(findChild(r, "checkMark").text, "\ue606")
            mouseClick(r)
            compare(r.checked, false)
            r.destroy()
        }

        function test_font_button_colours() {
            const b = fontButton.createObject(top)
            same(b.color, "#B2FFFFFF", "glyph at rest")
            same(b.backgroundColor, "transparent", "ground at rest")
            b.checked = true
            same(b.color, OkuTheme.purpleColor, "checked glyph")
            same(b.backgroundColor, "#1AA1BBFF", "checked ground")
            OkuTheme.currentTheme = 1
            b.checked = false
            same(b.color, "#B2000000", "light theme glyph")
            b.enabled = false
            compare(b.button.opacity, 0.3)
            b.destroy()
        }

        // Text-field border: [enabled, warning, focus] -> colour, dark theme.
        function test_text_field_border_data() {
            return [
                { tag: "idle", enabled: true, warning: false, focus: false, border: "#1AFFFFFF" },
                { tag: "focus", enabled: true, warning: false, focus: true, border: "#3B76FF" },
                { tag: "warning over focus", enabled: true, warning: true, focus: true, border: "#EE3E38" },
                { tag: "disabled warning", enabled: false, warning: true, focus: false, border: "#1AFFFFFF" }
            ]
        }

        function test_text_field_border(data) {
            const f = textField.createObject(top, { enabled: data.enabled, warning: data.warning })
            if (data.focus)
                f.forceActiveFocus()
            same(f.background.border.color, data.border)
            same(f.color, data.enabled ? "#FFFFFF" : "#33FFFFFF")
            compare(f.leftPadding, 12)
            compare(f.rightPadding, 8)
            compare(f.topPadding, 7)
            compare(f.implicitHeight >= 32, true)
            f.destroy()
        }

        function test_check_box_states() {
            const c = checkBox.createObject(top)
            waitForRendering(c)
            same(c.indicator.border.color, "#4DFFFFFF")
            mouseClick(c)
            compare(c.checked, true)
            same(c.indicator.color, OkuTheme.blueColor)
            compare(c.indicator.border.width, 0)
            c.checkState = Qt.PartiallyChecked
            mouseClick(c)
            compare(c.checkState, Qt.Checked)
            mouseClick(c)
            compare(c.checkState, Qt.Unchecked)
            c.destroy()
            const light = lightItem.createObject(top)
            const lc = checkBox.createObject(light)
            same(lc.indicator.border.color, "#4D000000")
            light.destroy()
        }

        function test_switch_track_data() {
            return [
                { tag: "off dark", light: false, checked: false, enabled: true, track: "#33FFFFFF" },
                { tag: "on", light: false, checked: true, enabled: true, track: "#3B76FF" },
                { tag: "off light", light: true, checked: false, enabled: true, track: "#22000000" },
                { tag: "disabled on", light: false, checked: true, enabled: false, track: "#33FFFFFF" }
            ]
        }

        function test_switch_track(data) {
            const host = data.light ? lightItem.createObject(top) : top
            const s = switchControl.createObject(host, { checked: data.checked, enabled: data.enabled })
            same(findChild(s.indicator, "track").color, data.track)
            const knob = findChild(s.indicator, "knob")
            tryCompare(knob, "x", data.checked ? 18 : 2)
            compare(knob.border.width, data.light ? 1 : 0)
            if (host !== top) host.destroy(); else s.destroy()
        }

        function test_combo_colours() {
            const c = comboBox.createObject(top)
            same(c.background.color, "#FC191E22")
            same(c.textColor, "#FFFFFF")
            c.enabled = false
            same(c.textColor, "#0FFFFFFF")
            c.destroy()
            const light = lightItem.createObject(top)
            const lc = comboBox.createObject(light)
            same(lc.background.color, "#FFF7F7F7")
            same(lc.background.border.color, "#E6E6E6")
            same(lc.textColor, "#000000")
            light.destroy()
        }

        function test_combo_text_role() {
            const c = roleCombo.createObject(top, { currentIndex: 1 })
            compare(c.displayText, "High")
            c.popup.open()
            tryCompare(c.popup, "opened", true)
            const list = c.popup.contentItem
            tryCompare(list, "count", 2)
            compare(list.itemAtIndex(0).text, "Best")
            compare(list.itemAtIndex(1).customChecked, true)
            compare(list.itemAtIndex(0).customChecked, false)
            c.popup.close()
            c.destroy()
        }

        function test_icon_tip_button_rules_data() {
            return [
                { tag: "shown", text: "Settings", valid: true, enabled: true, shown: true },
                { tag: "empty text", text: "", valid: true, enabled: true, shown: false },
                { tag: "not valid", text: "Settings", valid: false, enabled: true, shown: false },
                { tag: "disabled", text: "Settings", valid: true, enabled: false, shown: false }
            ]
        }

        function test_icon_tip_button_rules(data) {
            const b = tipButton.createObject(top, { x: 100, y: 200, toolTipText: data.text,
                                                    toolTipValid: data.valid, enabled: data.enabled })
            waitForRendering(b)
            wait(0)
            mouseMove(b, b.width / 2, b.height / 2)
            let tip = null
            for (let i = 0; i < b.data.length; ++i)
                if (b.data[i].opened !== undefined)
                    tip = b.data[i]
            verify(tip)
            if (data.shown)
                tryCompare(tip, "opened", true, 2000)
            else {
                wait(700)
                compare(tip.opened, false)
            }
            mouseMove(top, 1, 1)
            b.destroy()
        }

        function test_icon_button_colours() {
            const b = iconButton.createObject(top)
            same(b.textColor, "#FFFFFF")
            same(b.backgroundColor, "transparent")
            b.checked = true
            same(b.backgroundColor, "#0FFFFFFF")
            b.state = "purple"
            same(b.backgroundColor, "#00DEC0")
            b.destroy()
        }

        function test_slider_looks() {
            const s = slider.createObject(top)
            compare(s.implicitWidth, 200)
            compare(s.implicitHeight, 16)
            compare(s.lineHight, 4)
            compare(s.handleWidth, 10)
            same(s.handleColor, "#BBBEC0")
            s.state = "blue"
            compare(s.lineHight, 6)
            compare(s.handleWidth, 14)
            same(s.handleColor, "#3B76FF")
            same(s.backgroundColor, "#2B3443")
            s.destroy()
        }

        function test_m_rectangle_state_rule_data() {
            return [
                { tag: "hover falls back to normal", props: { normalBgColor: "#112233" }, state: "hover", colour: "#112233" },
                { tag: "press falls back to hover", props: { normalBgColor: "#112233", hoverBgColor: "#445566" }, state: "press", colour: "#445566" },
                { tag: "no colours", props: {}, state: "normal", colour: "transparent" },
                { tag: "unknown state", props: { normalBgColor: "#112233" }, state: "other", colour: "transparent" },
                { tag: "disabled", props: { normalBgColor: "#112233", disableBgColor: "#778899", enabled: false }, state: "hover", colour: "#778899" }
            ]
        }

        function test_m_rectangle_state_rule(data) {
            const r = mRect.createObject(top, data.props)
            r.state = data.state
            same(r.color, data.colour)
            compare(r.border.width, 0)
            r.destroy()
        }

        // Button looks: [state, window, enabled] -> ground and text.
        function test_button_looks_data() {
            return [
                { tag: "plain dark", state: "", light: false, enabled: true, bg: "#1E252E", text: "#FFFFFF" },
                { tag: "plain light window", state: "", light: true, enabled: true, bg: "#FFF0F0F0", text: "#000000" },
                { tag: "plain light window disabled", state: "", light: true, enabled: false, bg: "#FFF5F5F5", text: "#66000000" },
                { tag: "Default is plain", state: "Default", light: false, enabled: true, bg: "#1E252E", text: "#FFFFFF" },
                { tag: "Confirm", state: "Confirm", light: false, enabled: true, bg: "#2E4BFF", text: "#FFFFFF" },
                { tag: "Advanced", state: "Advanced", light: false, enabled: true, bg: "#269361FF", text: "#B095FF" },
                { tag: "warning", state: "warning", light: false, enabled: true, bg: "#EE3E38", text: "#FFFFFF" },
                { tag: "Border disabled", state: "Border", light: false, enabled: false, bg: "#0FFFFFFF", text: "#33FFFFFF" }
            ]
        }

        function test_button_looks(data) {
            const host = data.light ? lightItem.createObject(top) : top
            const b = button.createObject(host, { state: data.state, enabled: data.enabled })
            same(b.backgroundColor, data.bg, "ground")
            same(b.color, data.text, "text")
            if (data.state === "Confirm")
                compare(b.opacity, 1)
            if (data.state === "Border") {
                compare(b.borderWidth, 1)
                same(b.borderColor, OkuTheme.borderColor)
            }
            if (host !== top) host.destroy(); else b.destroy()
        }

        function test_button_barrier() {
            const b = button.createObject(top)
            spyA.target = b; spyA.signalName = "clicked"
            ignoreWarning(/OkuButton: .*blocked/)
            ignoreWarning(/OkuButton: .*blocked/)
            mouseClick(b)
            compare(spyA.count, 0)
            wait(0)
            mouseClick(b)
            compare(spyA.count, 1)
            b.destroy()
        }

        function test_mac_buttons_data() {
            return [
                { tag: "close only", min: false, max: false, maximized: false, width: 16 },
                { tag: "all", min: true, max: true, maximized: false, width: 64 },
                { tag: "restore", min: true, max: true, maximized: true, width: 64 }
            ]
        }

        function test_mac_buttons(data) {
            const g = macButtons.createObject(top, { isShowMinimizeBtn: data.min, isShowMaximizeBtn: data.max,
                                                     isMaximizeState: data.maximized })
            compare(g.width, data.width)
            compare(g.height, 16)
            compare(findChild(g, "restoreButton").visible, data.maximized)
            compare(findChild(g, "maximizeButton").visible, data.max && !data.maximized)
            spyA.target = g; spyA.signalName = "closeClicked"
            waitForRendering(g)
            mouseClick(g, 8, 8)
            compare(spyA.count, 1)
            if (data.width > 16) {
                spyB.target = g; spyB.signalName = "minimizeClicked"
                mouseClick(g, 20, 8)
                compare(spyB.count, 0)
                mouseClick(g, 32, 8)
                compare(spyB.count, 1)
            }
            g.destroy()
        }

        function test_m_image_forbidden() {
            const i = mImage.createObject(top, { normalImage: "qrc:/KorvantaUtilsUI/images/error.png",
                                                 disableImage: "qrc:/KorvantaUtilsUI/images/tipsIcon.png" })
            spyA.target = i; spyA.signalName = "clicked"
            compare(String(i.source), "qrc:/KorvantaUtilsUI/images/error.png")
            i.forbidden = true
            compare(String(i.source), "qrc:/KorvantaUtilsUI/images/tipsIcon.png")
            mouseClick(i)
            compare(spyA.count, 0)
            i.forbidden = false
            mouseClick(i)
            compare(spyA.count, 1)
            i.destroy()
        }

        function test_scroll_bar_colours() {
            const b = scrollBar.createObject(top)
            compare(b.implicitWidth, 6)
            verify(Qt.colorEqual(b.contentItem.color, "#2B343B"))
            OkuTheme.currentTheme = 1
            verify(Qt.colorEqual(b.contentItem.color, "#33000000"))
            b.interactive = false
            compare(b.implicitWidth, 8)
            b.policy = ScrollBar.AlwaysOn
            tryCompare(b.contentItem, "opacity", 1.0, 1000)
            b.destroy()
        }

        function test_dialog_move() {
            const d = dialogMove.createObject(null)
            let calls = 0
            compare(findChild(d.contentItem, "head").height, 48)
            d.show()
            tryCompare(d, "visible", true)
            d.closeButtonFunc = () => ++calls
            d.closeAction()
            compare(calls, 1)
            compare(d.visible, true)
            d.closeButtonFunc = null
            d.closeAction()
            compare(d.visible, false)
            spyA.target = d; spyA.signalName = "accepted"
            d.show()
            d.accept()
            compare(spyA.count, 1)
            compare(d.visible, false)
            d.destroy()
        }

        function test_round_shape_state_follows_later() {
            const r = roundShape.createObject(top)
            compare(r.state, "")
            tryCompare(r, "state", "normal")
            compare(r.itemContent.state, "normal")
            r.destroy()
        }

        function test_gradient_end_points() {
            const g = gradient.createObject(top)
            compare(g.end, Qt.point(80, 0))
            g.gradientEndX = 0
            g.gradientEndY = -1
            compare(g.end, Qt.point(0, 20))
            g.destroy()
        }

        function test_slider_auto_hide() {
            const s = slider.createObject(top, { autoHideHandle: true })
            compare(s.handle.visible, false)
            compare(s.lineHight, 2)
            s.autoHideHandle = false
            compare(s.handle.visible, true)
            compare(s.lineHight, 4)
            s.value = 100
            compare(s.handle.x + s.handle.width, s.width)
            s.destroy()
        }

        function test_modal_popup_blocks_the_window() {
            const p = popup.createObject(top)
            const under = button.createObject(top, { x: 0, y: 0, width: 40, height: 40 })
            wait(0)
            spyB.target = under; spyB.signalName = "clicked"
            p.open()
            tryCompare(p, "opened", true)
            mouseClick(under)
            compare(spyB.count, 0)
            compare(p.visible, true)
            p.close()
            tryCompare(p, "visible", false)
            p.isClosed = true
            p.open()
            tryCompare(p, "opened", true)
            mouseClick(under)
            tryCompare(p, "visible", false)
            under.destroy()
            p.destroy()
        }

        function test_m_switch_knob() {
            const s = mSwitch.createObject(top)
            compare(s.indicator.x, 2)
            compare(s.indicator.y, 2)
            s.isChecked = true
            tryCompare(s.indicator, "x", 18)
            s.destroy()
        }

        function test_popup_protocol() {
            const p = popup.createObject(top)
            p.open()
            tryCompare(p, "opened", true)
            keyClick(Qt.Key_Escape)
            compare(p.visible, true)
            p.done(2)
            compare(p.result, 2)
            tryCompare(p, "visible", false)
            spyA.target = p; spyA.signalName = "accepted"
            p.open()
            tryCompare(p, "opened", true)
            p.accept()
            compare(spyA.count, 1)
            tryCompare(p, "visible", false)
            same(findChild(p.background, "popupPanel").color, "#191E22")
            p.destroy()
        }

        // Which button answers -> which signal of the message-box window.
        function test_message_box_routing_data() {
            return [
                { tag: "yes", button: "acceptButton", closeIsReject: true, signal: "accepted" },
                { tag: "no", button: "rejectButton", closeIsReject: true, signal: "rejected" },
                { tag: "close as reject", button: "closeButton", closeIsReject: true, signal: "rejected" },
                { tag: "close", button: "closeButton", closeIsReject: false, signal: "messageClosed" }
            ]
        }

        function test_message_box_routing(data) {
            const box = messageBox.createObject(null, { closeButtonIsReject: data.closeIsReject })
            const spies = [spyA, spyB, spyC]
            const signals = ["accepted", "rejected", "messageClosed"]
            let visibleAtSignal = null
            box[data.signal].connect(() => visibleAtSignal = box.visible)
            for (let i = 0; i < 3; ++i) {
                spies[i].target = box
                spies[i].signalName = signals[i]
            }
            box.open()
            tryCompare(box, "visible", true)
            box.centerBoxItem[data.button].clicked()
            for (let i = 0; i < 3; ++i)
                compare(spies[i].count, signals[i] === data.signal ? 1 : 0, signals[i])
            compare(visibleAtSignal, true)
            compare(box.visible, false)
            box.destroy()
        }

        function test_message_box_without_no_button() {
            const box = messageBox.createObject(null, { cancelButtonVisible: false })
            compare(box.centerBoxItem.systemTitleLeft.cap, 0)
            box.cancelButtonVisible = true
            compare(box.centerBoxItem.systemTitleLeft.cap, 1)
            box.destroy()
        }

        function test_message_popup_routing() {
            const p = messagePopup.createObject(top)
            spyA.target = p; spyA.signalName = "accepted"
            spyB.target = p; spyB.signalName = "rejected"
            p.open()
            tryCompare(p, "opened", true)
            p.centerBoxItem.rejectButton.clicked()
            compare(spyB.count, 1)
            tryCompare(p, "visible", false)
            p.closeButtonIsReject = false
            p.open()
            tryCompare(p, "opened", true)
            p.centerBoxItem.closeButton.clicked()
            compare(spyA.count + spyB.count, 1)
            compare(p.visible, true)
            p.close()
            p.destroy()
        }

        function test_text_is_not_markup() {
            const box = messageBox.createObject(null, { messageText: "<b>bold</b>" })
            compare(findChild(box.centerBoxItem, "message").textFormat, Text.PlainText)
            box.destroy()
        }

        function test_loader_lifecycle() {
            const l = loader.createObject(top)
            spyA.target = l; spyA.signalName = "opened"
            spyB.target = l; spyB.signalName = "closed"
            l.itemVisible = true
            compare(l.itemWindow, null)
            compare(spyA.count, 0)
            l.itemVisible = false
            l.tagSource = Qt.resolvedUrl("LoaderWindow.qml")
            spyB.clear()
            l.itemVisible = true
            verify(l.itemWindow)
            compare(spyA.count, 1)
            tryCompare(l.itemWindow, "visible", true)
            // The window closing itself ends hidden and destroyed, with one closed().
            l.itemWindow.close()
            compare(l.itemVisible, false)
            compare(l.itemWindow, null)
            compare(spyB.count, 1)
            l.itemVisible = true
            verify(l.itemWindow)
            compare(l.itemWindow.greeting, "default")
            l.showItem(Qt.resolvedUrl("LoaderWindow.qml"), null, { greeting: "again" })
            compare(l.itemWindow.greeting, "again")
            spyB.clear()
            l.close()
            compare(spyB.count, 1)
            l.close()
            compare(spyB.count, 2)
            l.destroy()
        }

        function test_loader_failure_resets_wish() {
            const l = loader.createObject(top)
            spyA.target = l; spyA.signalName = "opened"
            spyC.target = l; spyC.signalName = "loadFailed"
            l.tagSource = Qt.resolvedUrl("Broken.qml")
            l.itemVisible = true
            compare(l.itemVisible, false)
            compare(spyA.count, 0)
            compare(spyC.count, 1)
            l.destroy()
        }

        function test_window_menu_reshow_guard() {
            const m = windowMenu.createObject(null)
            compare(m.isEnableShow, true)
            m.show()
            wait(50)
            m.hide()
            tryCompare(m, "isEnableShow", false, 1000, "just hidden")
            compare(m.showBelow(top), false, "shown again at once")
            compare(m.visible, false)
            tryCompare(m, "isEnableShow", true, 1000)
            m.show()
            compare(m.isEnableShow, true)
            m.hide()
            m.destroy()
        }
    }
}
