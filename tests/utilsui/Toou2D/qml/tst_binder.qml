import QtQuick
import QtTest
import Toou2D 1.0
import KorvantaUtilsUI 1.0

// The theme binder against a fixture theme with hover, press, disable and state-only sections.
Item {
    id: top
    width: 400
    height: 300

    FontLoader { id: semibold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: light; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: regular; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }

    T2DWorld {
        appStartupTheme: "Fixture"
        appThemePaths: [Qt.resolvedUrl("../themes/"), "qrc:/KorvantaUtilsUI/themes/"]
    }

    CRectangle { id: button; groupName: "button"; width: 50; height: 20; enableMouse: true }
    CRectangle { id: plain; width: 60; height: 30; color: "red"; radius: 4 }

    Component {
        id: userColoured
        CRectangle { width: 60; height: 30; color: "red"; radius: 4 }
    }

    Component {
        id: nestedHost
        Item {
            id: hostRoot
            property alias outer: outerBinder
            property real a: 0
            property real b: 0
            property real c: 0
            TThemeBinder {
                id: outerBinder
                className: "Nested"
                groupName: "g"
                childName: "top"
                stateAsynchronous: false
                property alias a: hostRoot.a
                TThemeBinder {
                    childName: "mid"
                    property alias b: hostRoot.b
                    TThemeBinder {
                        childName: "leaf"
                        property alias c: hostRoot.c
                    }
                }
            }
        }
    }

    TestCase {
        name: "ThemeBinder"
        when: windowShown

        function init() {
            TThemeManager.setAppTheme("Fixture")
            button.state = "normal"
            button.enabled = true
            wait(0)
        }

        function test_group_section_and_nested_border_binder() {
            verify(Qt.colorEqual(button.color, "#303030"))
            compare(button.radius, 6)
            compare(button.opacity, 0.5)                 // from [GENERAL]
            compare(button.border.width, 2)              // key "border.width" of the nested binder
            verify(Qt.colorEqual(button.border.color, "#80FF0000"))
        }

        function test_state_values_arrive_on_the_next_event_loop_pass() {
            button.state = "hover"
            verify(Qt.colorEqual(button.color, "#303030"), "still the old state's value")
            wait(0)
            verify(Qt.colorEqual(button.color, "#404040"))
            compare(button.radius, 6, "keys missing from the state section come from the group")
            button.state = "press"
            wait(0)
            verify(Qt.colorEqual(button.color, "#505050"))
            compare(button.radius, 3)
        }

        function test_disabled_item_takes_the_disable_sections() {
            button.state = "hover"
            button.enabled = false
            wait(0)
            compare(button.opacity, 0.25)                // [:disable] before [button]
            verify(Qt.colorEqual(button.color, "#303030"))
            button.enabled = true
            wait(0)
            verify(Qt.colorEqual(button.color, "#404040"), "back to the item's own state")
        }

        function test_theme_switch_reapplies_and_empty_theme_restores() {
            const plain = createTemporaryObject(userColoured, top)
            verify(Qt.colorEqual(plain.color, "#101010"))
            TThemeManager.setAppTheme("Other")
            verify(Qt.colorEqual(button.color, "#FEDCBA"))
            verify(Qt.colorEqual(plain.color, "#ABCDEF"))
            compare(plain.opacity, 1)
            TThemeManager.setAppTheme("NoSuchTheme")
            compare(TThemeManager.appTheme, "Other")
            TThemeManager.setAppTheme("")
            verify(TThemeManager.appThemeInvalid)
            verify(Qt.colorEqual(plain.color, "red"), "the value held when initialize last ran")
            compare(plain.radius, 4)
            plain.state = "hover"
            wait(0)
            verify(Qt.colorEqual(plain.color, "red"), "no theme, nothing applied")
            TThemeManager.setAppTheme("Fixture")
            wait(0)
            verify(Qt.colorEqual(plain.color, "#202020"), "the hover section of the current state")
        }

        function test_group_change_applies_at_once() {
            plain.groupName = "button"
            verify(Qt.colorEqual(plain.color, "#303030"))
            plain.groupName = ""
            verify(Qt.colorEqual(plain.color, "#101010"))
        }

        function test_nested_binders_prefix_keys_and_follow_their_parent() {
            const host = createTemporaryObject(nestedHost, top)
            verify(host)
            compare(host.c, 0, "nothing before initialize")
            host.outer.initialize()
            compare(host.a, 1)       // "top.a"
            compare(host.b, 2)       // "top.mid.b"
            compare(host.c, 3)       // "top.mid.leaf.c"
            host.outer.state = "hover"
            compare(host.c, 33, "the leaf follows its parent's state at once")
            host.outer.enabled = false
            host.outer.state = ""
            compare(host.c, 33, "a disabled binder applies nothing")
        }

        function test_shipped_themes_are_loaded_beside_the_fixture() {
            verify(TThemeManager.themes.indexOf("Dark") >= 0)
            verify(TThemeManager.themes.indexOf("Light") >= 0)
            verify(TThemeManager.themes.indexOf("Fixture") >= 0)
        }
    }
}
