import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Toou2D 1.0
import KorvantaUtilsUI 1.0

// Every themed control in one window: "Dark" and "Light" choose the theme, "LightWindow" marks
// the window light in the dark theme.
OkuWindow {
    id: page
    width: 1000
    height: 720
    flags: Qt.Window | Qt.FramelessWindowHint
    backgroundVisible: false

    property string startTheme: "Dark"
    lightStyle: startTheme === "LightWindow"
    readonly property rect animatedArea: Qt.rect(0, 0, 0, 0)
    // The frame is grabbed once the open combo box has finished opening.
    readonly property bool settled: openCombo.popup.opened

    color: lightStyle ? OkuTheme.popupBackgroundColor : OkuTheme.aideAltHight

    FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { source: "qrc:/KorvantaUtilsUI/fonts/iconfont.ttf" }

    T2DWorld { appStartupTheme: "Dark"; appThemePaths: ["qrc:/KorvantaUtilsUI/themes/"] }

    Component.onCompleted: OkuTheme.currentTheme = startTheme === "Light" ? 1 : 0

    // Glyph buttons and labels keep the theme's colours; in a light window their users set
    // dark ones, as the windows of the applications do.
    component GlyphButton: OkuFontButton {
        color: page.lightStyle ? (button.hovered ? "#66000000" : "#000000")
                               : button.checked ? OkuTheme.purpleColor
                               : button.hovered ? OkuTheme.contrastAltHighColor : OkuTheme.contrastAltCenterColor
    }

    component Caption: OkuText {
        font.pixelSize: 11
        color: OkuTheme.textLowColor
    }

    GridLayout {
        x: 20
        y: 16
        columns: 4
        columnSpacing: 28
        rowSpacing: 14

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Caption { text: "Text and glyphs" }
            OkuText { text: "Screen recording in Inter 13" }
            OkuText { text: "Semibold 17"; font.pixelSize: OkuTheme.fontSizeMedium; font.weight: Font.DemiBold }
            Row {
                spacing: 6
                Repeater {
                    model: ["\ue606", "\ue607", "\ue610", "\ue617", "\ue6af", "\ue6ca"]
                    OkuFontText { required property string modelData; text: modelData; font.pixelSize: 20; width: 22 }
                }
            }
            OkuIconText { text: "Error picture"; source: "qrc:/KorvantaUtilsUI/images/error.png"; sourceSize: Qt.size(32, 32) }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Caption { text: "Buttons" }
            Row {
                spacing: 6
                OkuButton { text: "Cancel"; backgroundImplicitWidth: 80 }
                OkuButton { text: "Confirm"; state: "Confirm"; backgroundImplicitWidth: 80 }
                OkuButton { text: "Off"; enabled: false; backgroundImplicitWidth: 60 }
            }
            Row {
                spacing: 6
                OkuButton { text: "Advanced"; state: "Advanced" }
                OkuButton { text: "Delete"; state: "warning" }
                OkuButton { text: "Border"; state: "Border" }
            }
            Row {
                spacing: 8
                GlyphButton {}
                GlyphButton { fontText: "\ue610"; checkable: true; checked: true }
                GlyphButton { fontText: "\ue617"; fontSize: 20 }
                IconTipButton {
                    fontText: "\ue6ca"; fontSize: 20; toolTipText: "Tips"
                    color: page.lightStyle ? "#000000" : OkuTheme.contrastAltCenterColor
                }
                OkuIconButton { width: 110; height: 32; text: "Folder"; fontIcon: "\ue610" }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Caption { text: "Text fields" }
            OkuTextField { Layout.preferredWidth: 200; placeholderText: "Width in pixels" }
            OkuTextField { Layout.preferredWidth: 200; text: "1920" }
            OkuTextField { Layout.preferredWidth: 200; text: "Warning"; warning: true }
            OkuTextField { Layout.preferredWidth: 200; text: "Disabled"; enabled: false }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Caption { text: "Check boxes and switches" }
            Row {
                spacing: 4
                OkuCheckBox { text: "Off" }
                OkuCheckBox { text: "On"; checked: true }
                OkuCheckBox { text: "Part"; tristate: true; checkState: Qt.PartiallyChecked }
            }
            Row {
                spacing: 4
                OkuCheckBox { text: "Disabled"; checked: true; enabled: false }
                OkuCheckBox {}
            }
            Row {
                spacing: 4
                OkuSwitch { text: "Off"; color: page.lightStyle ? OkuTheme.popupTextColor : OkuTheme.textColor }
                OkuSwitch { checked: true }
                OkuSwitch { checked: true; enabled: false }
            }
            Row {
                spacing: 8
                MSwitch {}
                MSwitch { isChecked: true }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Caption { text: "Menu rows" }
            Rectangle {
                implicitWidth: rows.implicitWidth + 16
                implicitHeight: rows.implicitHeight + 16
                radius: OkuTheme.radiusL
                color: page.lightStyle ? OkuTheme.popupBackgroundColor : OkuTheme.aideAltColor
                border.color: page.lightStyle ? OkuTheme.popupBorderColor : OkuTheme.borderColor
                ColumnLayout {
                    id: rows
                    x: 8
                    y: 8
                    spacing: 0
                    OkuMenuItem { text: "Camera"; checked: true }
                    OkuMenuItem { text: "Microphone"; highlighted: true }
                    OkuMenuItem { text: "Updates"; fontText: "\ue6af"; redDot: true; checkable: false }
                    OkuMenuSeparator {}
                    OkuMenuItem { text: "Language"; enabledSubMenu: true; checkable: false }
                    OkuMenuItem { text: "With tips"; tipsButtonVisible: true; checkable: false }
                    OkuMenuItem { text: "Disabled"; enabled: false }
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Caption { text: "Combo boxes" }
            OkuComboBox { Layout.preferredWidth: 180; Layout.preferredHeight: 36; model: ["Best", "High", "Medium", "Low"] }
            OkuComboBox { Layout.preferredWidth: 180; Layout.preferredHeight: 36; model: ["MP4", "GIF"]; enabled: false }
            OkuComboBox {
                id: openCombo
                Layout.preferredWidth: 180
                Layout.preferredHeight: 36
                model: ["0S", "3S", "5S", "10S"]
                currentIndex: 1
                Timer { running: true; interval: 300; onTriggered: openCombo.popup.open() }
            }
            Item { Layout.preferredHeight: 150; Layout.preferredWidth: 1 }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 8
            Caption { text: "Sliders, label, shapes" }
            OkuSlider { Layout.preferredWidth: 200; value: 40 }
            OkuSlider { Layout.preferredWidth: 200; Layout.preferredHeight: 14; value: 70; state: "blue" }
            OkuLabel {
                text: "3 seconds to start"
                color: page.lightStyle ? OkuTheme.popupTextColor : OkuTheme.textColor
                backgroundColor: page.lightStyle ? OkuTheme.popupButtonColor : OkuTheme.contrastMediumLowColor
            }
            Row {
                spacing: 8
                OkuRoundRectangle { width: 80; height: 30; cornersRadius: [8, 8, 0, 0]; color: OkuTheme.mainColor }
                OkuImageMask { width: 40; height: 40; radius: 20; source: "qrc:/KorvantaUtilsUI/images/error.png"; asynchronous: false }
                MRectangle { width: 60; height: 30; radius: 6; normalBgColor: "#3B76FF"; normalBorderColor: "#FFFFFF" }
            }
            MacSystemBtns { isShowMinimizeBtn: true; isShowMaximizeBtn: true }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Caption { text: "List with scroll bar" }
            OkuListView {
                Layout.preferredWidth: 160
                Layout.preferredHeight: 120
                model: 12
                currentIndex: 1
                ScrollBar.vertical: OkuScrollBar { policy: ScrollBar.AlwaysOn }
                delegate: OkuText { required property int index; width: 150; height: 24; leftPadding: 8; text: "Recording " + (index + 1) }
            }
            Item {
                Layout.preferredWidth: 160
                Layout.preferredHeight: 40
                OkuToolTip { visible: true; delay: 0; text: "Delete the recording"; x: 0; y: 0 }
            }
        }
    }

    Rectangle {
        x: 20
        y: 478
        width: 476 + 2
        height: body.implicitHeight + 2
        color: OkuTheme.popupBackgroundColor
        border.color: OkuTheme.popupBorderColor
        radius: 12
        OkuMessageBoxItem {
            id: body
            x: 1
            y: 1
            width: 476
            height: implicitHeight
            messageText: "Delete this recording?"
            subMessageText: "The file is moved to the trash."
        }
    }
}
