import QtQuick
import Toou2D 1.0
import KorvantaUtilsUI

// What the programs' top documents set up before any window: the fonts, the theme kit and
// the dark theme.
QtObject {
    property list<QtObject> parts: [
        FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" },
        FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" },
        FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" },
        FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/iconfont.ttf" },
        T2DWorld { appStartupTheme: "Dark"; appThemePaths: ["qrc:/KorvantaUtilsUI/themes/"] }
    ]
    Component.onCompleted: OkuTheme.currentTheme = 0
}
