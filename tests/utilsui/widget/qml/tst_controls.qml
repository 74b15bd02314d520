import QtQuick
import QtTest
import Toou2D 1.0
import KorvantaUtilsUI 1.0

// Geometry, state and timing of the widget set's controls with the shipped theme files.
Item {
    id: top
    width: 800
    height: 600

    FontLoader { id: semibold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: light; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: regular; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }

    T2DWorld { appStartupTheme: "Dark"; appThemePaths: ["qrc:/KorvantaUtilsUI/themes/"] }

    Component { id: spin; ELoadingAnimSpin {} }
    Component { id: slider; CSlider { width: 200; height: 20 } }
    Component { id: progress; CProgressBar { width: 100; height: 20 } }
    Component {
        id: tabView
        CTabView {
            width: 300; height: 200
            tabs: [{ title: "Tab1" }, { title: "Tab2" }]
            Rectangle { color: "red" }
            Rectangle { color: "blue" }
        }
    }
    Component { id: chart; CChartView { width: 201; height: 100 } }
    Component { id: checkBox; ECheckBox { width: 20; height: 20 } }
    Component { id: checkBoxAnim; ECheckBoxAnim { width: 40; height: 40 } }
    Component { id: switchControl; ESwitch {} }
    Component { id: drawButton; EDrawButton { height: 32 } }
    Component { id: combox; ECombox { height: 28 } }
    Component { id: link; ETextLink { text: "<a href=\"https://example.invalid/a\">first</a> and <a href=\"b\">second</a>" } }
    Component { id: popup; EPopup { x: 50; y: 100; width: 200; height: 100 } }
    Component { id: doubleClick; EDoubleClick { width: 50; height: 50 } }

    SignalSpy { id: spyA }
    SignalSpy { id: spyB }

    TestCase {
        name: "Controls"
        when: windowShown

        function childrenOf(item, predicate) {
            const found = []
            for (let i = 0; i < item.children.length; ++i)
                if (predicate(item.children[i]))
                    found.push(item.children[i])
            return found
        }

        function init() {
            TThemeManager.setAppTheme("Dark")
            spyA.clear(); spyB.clear()
        }

        function test_spinner_size_and_steps() {
            const s = createTemporaryObject(spin, top)
            compare(s.width, 20)
            compare(s.height, 20)
            s.diaSpace = 20
            s.lineHeight = 8
            compare(s.width, 36)
            s.rotationBase = 345
            tryVerify(() => s.rotationBase !== 345, 500)
            compare(s.rotationBase, 0, "375 wraps to 0")
            s.visible = false
            const frozen = s.rotationBase
            wait(200)
            compare(s.rotationBase, frozen, "a hidden spinner stands still")
        }

        function test_slider_handle_shift_at_the_ends() {
            const s = createTemporaryObject(slider, top)
            s.value = 0
            const handle = s.handleRect
            fuzzyCompare(handle.x + handle.width / 2, 2.25, 0.001)
            s.value = 100
            fuzzyCompare(handle.x + handle.width / 2, 200 - 2.25, 0.001)
            s.value = 50
            fuzzyCompare(handle.x + handle.width / 2, 100, 0.001)
            s.handleRaius = 0
            s.value = 0
            fuzzyCompare(handle.x + handle.width / 2, 0, 0.001)
        }

        function test_progress_bar_geometry() {
            const p = createTemporaryObject(progress, top)
            const bar = p.contentItem.children[0]
            compare(bar.width, 42, "half of 84 at the default value 50")
            p.value = 100
            const pos = bar.mapToItem(p, 0, 0)
            compare(pos.x, 8)
            compare(pos.y, 3)
            compare(bar.width, 84)
            compare(bar.height, 14)
            compare(bar.radius, 7)
            p.value = 0
            compare(bar.width, 0)
        }

        function test_tab_view_selection() {
            const t = createTemporaryObject(tabView, top)
            compare(t.currentIndex, 0)
            mouseClick(t, 150, 16)
            tryCompare(t, "currentIndex", 1)
            t.currentIndex = 0
            compare(t.currentIndex, 0)
        }

        function test_chart_split_lines() {
            const c = createTemporaryObject(chart, top)
            const lines = childrenOf(c, ch => ch.groupName === "chart_view_splite_line")
            compare(lines.length, 19)
            fuzzyCompare(lines[0].x, 10, 0.001)
            fuzzyCompare(lines[18].x, 190, 0.001)
            c.spliteCount = 1
            compare(childrenOf(c, ch => ch.groupName === "chart_view_splite_line").length, 0)
        }

        function test_check_box_groups_and_clicks() {
            const c = createTemporaryObject(checkBox, top)
            const picture = c.children[0]
            compare(picture.groupName, "checkbox_no_checked")
            c.checked = true
            compare(picture.groupName, "checkbox_has_checked")
            c.half = true
            compare(picture.groupName, "checkbox_half_checked")
            spyA.target = c; spyA.signalName = "clicked"
            picture.width = 16; picture.height = 16
            mouseClick(picture, 8, 8)
            compare(spyA.count, 1)
            verify(c.checked && c.half, "the owner decides")
            c.forbidden = true
            mouseClick(picture, 8, 8)
            compare(spyA.count, 1)
        }

        function test_check_box_anim_cover_and_quick_toggles() {
            const c = createTemporaryObject(checkBoxAnim, top)
            const cover = childrenOf(c, ch => ch.z === 1)[0]
            compare(cover.scale, 1)
            c.choose()
            tryCompare(cover, "scale", 0.5, 1000)
            c.select = false
            c.select = true
            wait(350)
            compare(cover.scale, 0.5, "a quick toggle ends where select says")
            c.animDuration = 0
            c.unchoose()
            tryCompare(cover, "scale", 1, 200)
        }

        function test_switch_knob() {
            const s = createTemporaryObject(switchControl, top)
            const knob = s.children[1]
            compare(knob.width, 20)
            compare(knob.x, 2)
            s.isChecked = true
            verify(knob.x < 18, "moves by animation")
            tryCompare(knob, "x", 18, 1000)
            s.width = 60; s.height = 30
            tryCompare(knob, "x", 32, 1000)
            compare(knob.width, 26)
            compare(s.children[0].radius, 15)
            spyA.target = s; spyA.signalName = "clickSwitch"
            mouseClick(knob, 10, 10)
            compare(spyA.count, 1)
            verify(s.isChecked)
        }

        function test_draw_button_width_and_opacity() {
            const b = createTemporaryObject(drawButton, top, { buttonText: "Export" })
            const caption = b.itemList.children[1]
            fuzzyCompare(b.width, caption.contentWidth + 40, 0.001)
            b.minWidth = 1000
            compare(b.width, 1000)
            b.minWidth = 0
            b.iconWidth = 16; b.iconHeight = 16; b.iconTextGap = 6
            fuzzyCompare(b.itemList.width, caption.contentWidth + 22, 0.001)
            b.hoverPpacity = 0.8; b.pressPpacity = 0.6; b.disablePpacity = 0.3
            const content = b.children[0]
            tryCompare(content, "opacity", 1)
            mouseMove(b, 5, 5)
            tryCompare(content, "opacity", 0.8)
            mousePress(b, 5, 5)
            compare(content.opacity, 0.6)
            mouseRelease(b, 5, 5)
            b.enabled = false
            compare(content.opacity, 0.3)
        }

        function test_combox_width() {
            const c = createTemporaryObject(combox, top)
            compare(c.width, 50, "empty text: 14 + 10 + 14 + 12")
            c.text = "Some choice"
            const measure = childrenOf(c, ch => ch.visible === false && ch.text === "Some choice")[0]
            compare(c.width, Math.trunc(14 + measure.contentWidth + 36))
            c.maxWidth = 60
            compare(c.width, 60)
            compare(c.children[0].radius, 14)
            c.bgRadius = 6
            compare(c.children[0].radius, 6)
        }

        function test_text_link_colours_follow_the_theme() {
            const l = createTemporaryObject(link, top)
            verify(Qt.colorEqual(l.linkColor, "#C99DFF"))
            TThemeManager.setAppTheme("Light")
            verify(Qt.colorEqual(l.linkColor, "#080E1C"))
        }

        function test_popup_rises_and_fades() {
            const p = createTemporaryObject(popup, top)
            p.open()
            wait(20)
            verify(p.y > 100 && p.y <= 108)
            verify(p.opacity < 1)
            tryCompare(p, "y", 100, 1000)
            tryCompare(p, "opacity", 1, 1000)
            p.close()
            tryCompare(p, "visible", false, 1000)
            compare(p.y, 100)
        }

        function test_double_click_counting() {
            const d = createTemporaryObject(doubleClick, top)
            spyA.target = d; spyA.signalName = "clickedSingle"
            spyB.target = d; spyB.signalName = "clickedDouble"
            mouseClick(d, 10, 10)
            compare(spyA.count, 0)
            tryCompare(spyA, "count", 1, 1000)
            mouseClick(d, 10, 10)
            wait(100)
            mouseClick(d, 10, 10)
            compare(spyB.count, 1, "at the second release")
            wait(100)
            mouseClick(d, 10, 10)
            compare(spyB.count, 2)
            tryCompare(d, "releasedCount", 0, 1000)
            compare(spyA.count, 1, "no single click inside a double click")
        }
    }
}
