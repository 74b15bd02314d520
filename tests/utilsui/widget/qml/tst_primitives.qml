import QtQuick
import QtTest
import Toou2D 1.0
import KorvantaUtilsUI 1.0

// The themed primitives and composite items with the shipped theme files.
Item {
    id: top
    width: 600
    height: 400

    FontLoader { id: semibold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: light; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: regular; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }

    T2DWorld { appStartupTheme: "Dark"; appThemePaths: ["qrc:/KorvantaUtilsUI/themes/"] }

    Component { id: rectangle; CRectangle { width: 40; height: 30; color: "red"; opacity: 0.3; radius: 5 } }
    Component { id: image; CImage {} }
    Component { id: text; CTextView { text: "Korvanta" } }
    Component { id: gradient; CLinearGradient { width: 100; height: 20 } }
    Component { id: shadow; CDropShadow {} }
    Component { id: borderImage; CBorderImage { minWidth: 40; gapWidth: 10 } }
    Component { id: tips; CValueTips { text: "42" } }
    Component { id: textArea; CTextArea {} }
    Component { id: textField; CTextField {} }

    SignalSpy { id: spy }

    TestCase {
        name: "Primitives"
        when: windowShown

        function init() { TThemeManager.setAppTheme("Dark") }

        function findChild(item, predicate) {
            for (let i = 0; i < item.children.length; ++i)
                if (predicate(item.children[i]))
                    return item.children[i]
            return null
        }

        function test_rectangle_takes_general_or_its_group() {
            const r = createTemporaryObject(rectangle, top)
            verify(Qt.colorEqual(r.color, "#eef0f9"), "user colour replaced by [GENERAL]")
            compare(r.opacity, 1)
            compare(r.width, 40)
            compare(r.radius, 5)
            r.groupName = "system_close_btn_bg"
            verify(Qt.colorEqual(r.color, "#FF5E57"))
            compare(r.radius, 10)
            compare(r.border.width, 1)
            verify(Qt.colorEqual(r.border.color, "#1F000000"))
            r.state = "hover"
            wait(0)
            verify(Qt.colorEqual(r.color, "#FF5E57"), "no hover section: the plain group")
            TThemeManager.setAppTheme("Light")
            verify(Qt.colorEqual(r.color, "#FF5E57"), "both themes hold the same values")
        }

        function test_image_sources() {
            const i = createTemporaryObject(image, top)
            compare(String(i.source), "qrc:/images/logo.png")
            i.groupName = "system_close_icon"
            compare(String(i.source), "qrc:/KorvantaUtilsUI/images/system/icon_close.png")
            tryCompare(i, "status", Image.Ready)
            compare(i.sourceSize.width, 8)
        }

        function test_text_style_and_font_index() {
            const t = createTemporaryObject(text, top)
            verify(Qt.colorEqual(t.color, "#FFFFAF47"))
            compare(t.font.pixelSize, 12)
            compare(t.font.family, norbold.name)
            compare(t.opacity, 1)
            compare(t.state, "")
        }

        function test_gradient_runs_across_the_width() {
            const g = createTemporaryObject(gradient, top)
            compare(g.start, Qt.point(0, 0))
            compare(g.end, Qt.point(100, 0))
            verify(Qt.colorEqual(g.gradient.stops[0].color, "#1FA7F2"))
            verify(Qt.colorEqual(g.gradient.stops[1].color, "#0A67E6"))
        }

        function test_shadow_values() {
            const s = createTemporaryObject(shadow, top)
            verify(Qt.colorEqual(s.color, "#4c000000"))
            compare(s.radius, 8.0)
            compare(s.samples, 16)
            compare(s.verticalOffset, 0)
        }

        function test_mouse_state_pattern() {
            const r = createTemporaryObject(rectangle, top, { enableMouse: true })
            spy.target = r
            spy.signalName = "clicked"
            mouseMove(r, 10, 10)
            compare(r.state, "hover")
            mousePress(r, 10, 10)
            compare(r.state, "press")
            mouseRelease(r, 10, 10)
            compare(r.state, "hover")
            compare(spy.count, 1)
            mousePress(r, 10, 10)
            mouseMove(r, 200, 200)
            mouseRelease(r, 200, 200)
            compare(r.state, "normal", "released outside")
            compare(spy.count, 1, "no click when released outside")

            r.forbidden = true
            mouseClick(r, 10, 10)
            compare(r.state, "normal", "forbidden changes nothing")
            compare(spy.count, 1)
        }

        function test_border_image_width_follows_caption() {
            const b = createTemporaryObject(borderImage, top)
            compare(b.width, 40)
            b.text = "A caption of some width"
            const caption = findChild(b, c => c.text === "A caption of some width")
            verify(caption.visible)
            compare(b.width, Math.max(40, caption.contentWidth + 20))
        }

        function test_value_tips_and_text_inputs() {
            const t = createTemporaryObject(tips, top)
            compare(t.width, 34)
            compare(t.height, 28)
            compare(String(t.source), "qrc:/images/logo.png")
            const a = createTemporaryObject(textArea, top)
            verify(Qt.colorEqual(a.color, "#FFFFFF"))
            verify(Qt.colorEqual(a.selectionColor, "#FF00A7BD"))
            verify(Qt.colorEqual(a.placeholderTextColor, "#585F71"))
            compare(a.font.pixelSize, 14)
            compare(a.font.family, regular.name)
            const f = createTemporaryObject(textField, top)
            verify(Qt.colorEqual(f.color, "#272727"))
            verify(Qt.colorEqual(f.selectionColor, "#0A84FF"))
            verify(Qt.colorEqual(f.placeholderTextColor, "#B9B9B9"))
            compare(f.font.family, medium.name)
        }
    }
}
