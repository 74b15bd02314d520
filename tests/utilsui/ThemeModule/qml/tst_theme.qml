import QtQuick
import QtTest
import KorvantaUtilsUI 1.0

// The theme singleton's colour sets and the light-window rule in its variants.
Item {
    id: top
    width: 400
    height: 300

    Component { id: windowComponent; Window { property bool lightStyle: false; width: 200; height: 100 } }
    Component { id: text; OkuText { text: "x" } }
    Component { id: menuItem; OkuMenuItem { text: "row" } }
    Component { id: popup; OkuPopup { width: 100; height: 50 } }
    Component { id: plainItem; Item { property bool lightStyle: false } }
    Component { id: stringLight; Item { property string lightStyle: "true" } }

    TestCase {
        name: "Theme"
        when: windowShown

        function cleanup() {
            OkuTheme.currentTheme = 0
        }

        function colourOf(c) {
            return Qt.color(c).toString()
        }

        // Role, dark value, light value.
        function test_roles_data() {
            const roles = [
                ["backgroundHighColor", "#FC191E22", "#FFF7F7F7"], ["backgroundColor", "#0A0A0A", "#FFFFFFFF"],
                ["textHighColor", "#B5B5B5", "#FF333333"], ["textColor", "#FFFFFF", "#FF000000"],
                ["textLowColor", "#838383", "#FF666666"], ["textAltMediumColor", "#B2FFFFFF", "#B2000000"],
                ["textAltHighColor", "#7FFFFFFF", "#80000000"], ["textAltColor", "#33FFFFFF", "#33000000"],
                ["tooltipTextColor", "#1A1A1A", "#FF1A1A1A"], ["borderColor", "#1AFFFFFF", "#FFE6E6E6"],
                ["borderLowColor", "#33FFFFFF", "#FFE6E6E6"], ["splitLineHighColor", "#FF424242", "#FFE0E0E0"],
                ["splitLineColor", "#353535", "#FFE6E6E6"], ["splitLineLowColor", "#FF1A1A1A", "#FFF0F0F0"],
                ["mainColorHigh", "#2E4BFF", "#2E4BFF"], ["mainColor", "#3B76FF", "#3B76FF"],
                ["mainColorLow", "#2F46F5", "#2F46F5"], ["mainAltColorAlt", "#4982FF", "#4982FF"],
                ["aideColor", "#00DEC0", "#00DEC0"], ["aideHightColor", "#B92BF5", "#B92BF5"],
                ["aideLowColor", "#1AA1BBFF", "#1A3B76FF"], ["aideAltColor", "#191E22", "#FFFFFFFF"],
                ["aideAltHight", "#070906", "#FFFFFFFF"], ["aideAltLowColor", "#13171A", "#FFF7F7F7"],
                ["aideAltMediumColor", "#1E252E", "#FFF0F0F0"], ["aideAltMediumHightColor", "#1E252E", "#FFF0F0F0"],
                ["systemAltHighColor", "#000000", "#000000"], ["systemAltColor", "#CC000000", "#CC000000"],
                ["systemAltLowColor", "#80000000", "#80000000"], ["systemAltMediumHighColor", "#4D000000", "#4D000000"],
                ["systemAltMediumColor", "#1A000000", "#1A000000"], ["tooltipColor", "#FFA600", "#FFA600"],
                ["tooltipLowColor", "#FFDD4B39", "#FFDD4B39"], ["contrastAltHighColor", "#FFFFFFFF", "#FF000000"],
                ["contrastAltCenterColor", "#B2FFFFFF", "#B2000000"], ["contrastAltColor", "#80FFFFFF", "#80000000"],
                ["contrastAltLowColor", "#4DFFFFFF", "#4D000000"], ["contrastMediumHighColor", "#33FFFFFF", "#33000000"],
                ["contrastMediumColor", "#1AFFFFFF", "#1A000000"], ["contrastMediumLowColor", "#0FFFFFFF", "#0F000000"]]
            return roles.map(r => ({ tag: r[0], role: r[0], dark: r[1], light: r[2] }))
        }

        function test_roles(data) {
            compare(OkuTheme.currentTheme, 0)
            verify(Qt.colorEqual(OkuTheme[data.role], data.dark), colourOf(OkuTheme[data.role]))
            OkuTheme.currentTheme = 1
            verify(Qt.colorEqual(OkuTheme[data.role], data.light), colourOf(OkuTheme[data.role]))
            OkuTheme.currentTheme = 0
            verify(Qt.colorEqual(OkuTheme[data.role], data.dark))
        }

        function test_forty_roles() {
            compare(OkuTheme.roleNames.length, 40)
            compare(test_roles_data().length, 40)
        }

        function test_invalid_index_keeps_last_theme() {
            OkuTheme.currentTheme = 1
            ignoreWarning(/no theme 2/)
            OkuTheme.currentTheme = 2
            compare(OkuTheme.currentTheme, 2)
            verify(Qt.colorEqual(OkuTheme.textColor, "#FF000000"))
            ignoreWarning(/no theme -1/)
            OkuTheme.currentTheme = -1
            verify(Qt.colorEqual(OkuTheme.textColor, "#FF000000"))
            OkuTheme.currentTheme = 0
            verify(Qt.colorEqual(OkuTheme.textColor, "#FFFFFF"))
        }

        function test_fixed_values() {
            compare(OkuTheme.layerEnable, false)
            compare(OkuTheme.currentFontFamily, "Inter")
            compare(OkuTheme.fontSizeTiny, 13)
            compare(OkuTheme.radiusL, 12)
            verify(Qt.colorEqual(OkuTheme.popupHoverColor, "#14000000"))
            verify(Qt.colorEqual(OkuTheme.blueColorLow, "#333B76FF"))
        }

        // Where the light mark sits -> whether a text, a menu row and a pop-up are light.
        function test_light_window_rule_data() {
            return [
                { tag: "nothing", window: false, transient: false, ancestor: "", text: false, row: false, popup: false },
                { tag: "own window", window: true, transient: false, ancestor: "", text: true, row: true, popup: true },
                { tag: "transient parent", window: false, transient: true, ancestor: "", text: true, row: false, popup: true },
                { tag: "ancestor item", window: false, transient: false, ancestor: "bool", text: true, row: true, popup: false },
                { tag: "ancestor string", window: false, transient: false, ancestor: "string", text: false, row: false, popup: false }
            ]
        }

        function test_light_window_rule(data) {
            const owner = windowComponent.createObject(null)
            const win = windowComponent.createObject(null)
            win.lightStyle = data.window
            if (data.transient) {
                owner.lightStyle = true
                win.transientParent = owner
            }
            let host = win.contentItem
            if (data.ancestor !== "")
                host = (data.ancestor === "bool" ? plainItem : stringLight).createObject(win.contentItem)
            if (data.ancestor === "bool")
                host.lightStyle = true
            const t = text.createObject(host)
            const row = menuItem.createObject(host)
            const p = popup.createObject(host, { parent: host })
            compare(t.inLightWindow, data.text)
            verify(Qt.colorEqual(t.color, data.text ? "#000000" : OkuTheme.textColor))
            compare(row.inLightPopup, data.row)
            compare(p.inLightWindow, data.popup)
            win.destroy()
            owner.destroy()
        }

        function test_light_style_changes_at_run_time() {
            const win = windowComponent.createObject(null)
            win.lightStyle = false
            const t = text.createObject(win.contentItem)
            verify(Qt.colorEqual(t.color, "#FFFFFF"))
            win.lightStyle = true
            verify(Qt.colorEqual(t.color, "#000000"))
            win.destroy()
        }
    }
}
