pragma Singleton
import QtQuick

// The look of the themed controls: two colour sets (0 dark, 1 light), fixed colours, the light
// pop-up colours, the font family, font sizes and radii.
QtObject {
    id: theme
    objectName: "themeConfig"

    property int currentTheme: -1

    readonly property color yellowColor2: "#FFDF690C"
    readonly property color purpleColorHigh: "#00DEC0"
    readonly property color purpleColorHigh2: "#8247FF"
    readonly property color purpleColor: "#B095FF"
    readonly property color purpleColorLow: "#269361FF"
    readonly property color redColorHigh: "#FFFF0000"
    readonly property color redColor: "#EE3E38"
    readonly property color redColorLow: "#FFF93831"
    readonly property color redColorHigh2: "#FFE34546"
    readonly property color redColorHigh3: "#FF6161"
    readonly property color redAltColorHigh: "#FFEE3E38"
    readonly property color redAltColor: "#FFE33A34"
    readonly property color redAltColorLow: "#FFD43630"
    readonly property color yellowColor: "#FFD875"
    readonly property color greenColorHigh: "#FF00C764"
    readonly property color greenColor: "#61F081"
    readonly property color forestGreenColor: "#FF429D34"
    readonly property color brownColor: "#5E2E11"
    readonly property color blueColor: "#3B76FF"
    readonly property color blueColorLow: "#333B76FF"
    readonly property color blueColorHigh: "#CC3B76FF"
    readonly property color urlLinkColor: "#2A7DFF"

    readonly property string urlLink: "<a href=\"https://korvanta.invalid/\" style=\"color:%1\">%2</a>"
    property color okuTransparent: "transparent"
    property string currentFontFamily: "Inter"
    property string currentFontLightFamily: "Inter"
    property string currentFontSemiboldFamily: "Inter"
    // The kit keeps the look it has on macOS on every platform we ship (its window buttons,
    // sizes and shadow-free windows); this is the one place that decides it.
    readonly property bool macLook: true
    property bool layerEnable: !macLook
    property string dayMonthYearFormat: "yyyy-MM-dd"
    readonly property int fontSizeLarge: 28
    readonly property int fontSizeBig: 21
    readonly property int fontSizeMedium: 17
    readonly property int fontSizeSmall: 15
    readonly property int fontSize14: 14
    readonly property int fontSizeTiny: 13
    readonly property int fontSizeMicro: 12
    readonly property int radiusXL: 16
    readonly property int radiusL: 12
    readonly property int radiusM: 10
    readonly property int radiusS: 8

    readonly property color popupBackgroundColor: "#FFFFFF"
    readonly property color popupTextColor: "#000000"
    readonly property color popupSubTextColor: "#4D4D4D"
    readonly property color popupBorderColor: "#E6E6E6"
    readonly property color popupSplitLineColor: "#E6E6E6"
    readonly property color popupHoverColor: "#14000000"
    readonly property color popupButtonColor: "#FFF0F0F0"
    readonly property color popupButtonHoverColor: "#FFE1E1E1"
    readonly property color popupButtonDownColor: "#FFD4D4D4"
    readonly property color popupButtonDisabledColor: "#FFF5F5F5"
    readonly property color popupButtonDisabledTextColor: "#66000000"

    // Role colours, filled from the current entry of themes.
    property color backgroundHighColor
    property color backgroundColor
    property color textHighColor
    property color textColor
    property color textLowColor
    property color textAltMediumColor
    property color textAltHighColor
    property color textAltColor
    property color tooltipTextColor
    property color borderColor
    property color borderLowColor
    property color splitLineHighColor
    property color splitLineColor
    property color splitLineLowColor
    property color mainColorHigh
    property color mainColor
    property color mainColorLow
    property color mainAltColorAlt
    property color aideColor
    property color aideHightColor
    property color aideLowColor
    property color aideAltColor
    property color aideAltHight
    property color aideAltLowColor
    property color aideAltMediumColor
    property color aideAltMediumHightColor
    property color systemAltHighColor
    property color systemAltColor
    property color systemAltLowColor
    property color systemAltMediumHighColor
    property color systemAltMediumColor
    property color tooltipColor
    property color tooltipLowColor
    property color contrastAltHighColor
    property color contrastAltCenterColor
    property color contrastAltColor
    property color contrastAltLowColor
    property color contrastMediumHighColor
    property color contrastMediumColor
    property color contrastMediumLowColor

    property ListModel themes: ListModel {
        ListElement {
            name: "Nomal"
            backgroundHighColor: "#FC191E22"
            backgroundColor: "#0A0A0A"
            textHighColor: "#B5B5B5"
            textColor: "#FFFFFF"
            textLowColor: "#838383"
            textAltMediumColor: "#B2FFFFFF"
            textAltHighColor: "#7FFFFFFF"
            textAltColor: "#33FFFFFF"
            tooltipTextColor: "#1A1A1A"
            borderColor: "#1AFFFFFF"
            borderLowColor: "#33FFFFFF"
            splitLineHighColor: "#FF424242"
            splitLineColor: "#353535"
            splitLineLowColor: "#FF1A1A1A"
            mainColorHigh: "#2E4BFF"
            mainColor: "#3B76FF"
            mainColorLow: "#2F46F5"
            mainAltColorAlt: "#4982FF"
            aideColor: "#00DEC0"
            aideHightColor: "#B92BF5"
            aideLowColor: "#1AA1BBFF"
            aideAltColor: "#191E22"
            aideAltHight: "#070906"
            aideAltLowColor: "#13171A"
            aideAltMediumColor: "#1E252E"
            aideAltMediumHightColor: "#1E252E"
            systemAltHighColor: "#000000"
            systemAltColor: "#CC000000"
            systemAltLowColor: "#80000000"
            systemAltMediumHighColor: "#4D000000"
            systemAltMediumColor: "#1A000000"
            tooltipColor: "#FFA600"
            tooltipLowColor: "#FFDD4B39"
            contrastAltHighColor: "#FFFFFFFF"
            contrastAltCenterColor: "#B2FFFFFF"
            contrastAltColor: "#80FFFFFF"
            contrastAltLowColor: "#4DFFFFFF"
            contrastMediumHighColor: "#33FFFFFF"
            contrastMediumColor: "#1AFFFFFF"
            contrastMediumLowColor: "#0FFFFFFF"
        }
        ListElement {
            name: "Light"
            backgroundHighColor: "#FFF7F7F7"
            backgroundColor: "#FFFFFFFF"
            textHighColor: "#FF333333"
            textColor: "#FF000000"
            textLowColor: "#FF666666"
            textAltMediumColor: "#B2000000"
            textAltHighColor: "#80000000"
            textAltColor: "#33000000"
            tooltipTextColor: "#FF1A1A1A"
            borderColor: "#FFE6E6E6"
            borderLowColor: "#FFE6E6E6"
            splitLineHighColor: "#FFE0E0E0"
            splitLineColor: "#FFE6E6E6"
            splitLineLowColor: "#FFF0F0F0"
            mainColorHigh: "#2E4BFF"
            mainColor: "#3B76FF"
            mainColorLow: "#2F46F5"
            mainAltColorAlt: "#4982FF"
            aideColor: "#00DEC0"
            aideHightColor: "#B92BF5"
            aideLowColor: "#1A3B76FF"
            aideAltColor: "#FFFFFFFF"
            aideAltHight: "#FFFFFFFF"
            aideAltLowColor: "#FFF7F7F7"
            aideAltMediumColor: "#FFF0F0F0"
            aideAltMediumHightColor: "#FFF0F0F0"
            systemAltHighColor: "#000000"
            systemAltColor: "#CC000000"
            systemAltLowColor: "#80000000"
            systemAltMediumHighColor: "#4D000000"
            systemAltMediumColor: "#1A000000"
            tooltipColor: "#FFA600"
            tooltipLowColor: "#FFDD4B39"
            contrastAltHighColor: "#FF000000"
            contrastAltCenterColor: "#B2000000"
            contrastAltColor: "#80000000"
            contrastAltLowColor: "#4D000000"
            contrastMediumHighColor: "#33000000"
            contrastMediumColor: "#1A000000"
            contrastMediumLowColor: "#0F000000"
        }
    }

    readonly property var roleNames: ["backgroundHighColor", "backgroundColor", "textHighColor", "textColor", "textLowColor", "textAltMediumColor", "textAltHighColor", "textAltColor", "tooltipTextColor", "borderColor", "borderLowColor", "splitLineHighColor", "splitLineColor", "splitLineLowColor", "mainColorHigh", "mainColor", "mainColorLow", "mainAltColorAlt", "aideColor", "aideHightColor", "aideLowColor", "aideAltColor", "aideAltHight", "aideAltLowColor", "aideAltMediumColor", "aideAltMediumHightColor", "systemAltHighColor", "systemAltColor", "systemAltLowColor", "systemAltMediumHighColor", "systemAltMediumColor", "tooltipColor", "tooltipLowColor", "contrastAltHighColor", "contrastAltCenterColor", "contrastAltColor", "contrastAltLowColor", "contrastMediumHighColor", "contrastMediumColor", "contrastMediumLowColor"]

    // The light-window rule: a control is light when a window of its window's chain (the window
    // alone, or through transient parents) or one of the visual ancestors from `item` up carries
    // lightStyle === true (only the boolean counts).
    function isLight(window, followTransient, item) {
        for (let w = window; w; w = followTransient ? w.transientParent : null) {
            if (w.lightStyle === true)
                return true
        }
        for (let p = item; p; p = p.parent) {
            if (p.lightStyle === true)
                return true
        }
        return false
    }

    function applyTheme() {
        if (currentTheme < 0 || currentTheme >= themes.count) {
            console.warn("OkuTheme: no theme", currentTheme, "- keeping the colours of the last one")
            return
        }
        const entry = themes.get(currentTheme)
        for (const role of roleNames)
            theme[role] = entry[role]
    }

    onCurrentThemeChanged: applyTheme()
    Component.onCompleted: {
        if (currentTheme < 0)
            currentTheme = 0
    }
}
