import QtQuick
import QtQuick.Controls
import Toou2D 1.0
import KorvantaUtilsUI 1.0

// Every widget of the set on one page, in the theme given on the command line.
Rectangle {
    id: page
    width: 960
    height: 640
    color: startTheme === "Dark" ? "#1E1F24" : "#F4F5F8"

    FontLoader { id: semibold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: light; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: regular; source: "qrc:/KorvantaUtilsUI/fonts/Inter-Medium.ttf" }

    T2DWorld { appStartupTheme: startTheme; appThemePaths: ["qrc:/KorvantaUtilsUI/themes/"] }

    // What moves by itself; a screenshot comparison leaves this area out.
    readonly property rect animatedArea: Qt.rect(animated.x, animated.y, animated.width, animated.height)

    component Caption: Text {
        color: page.startTheme === "Dark" ? "#9AA0AE" : "#5A6070"
        font.pixelSize: 11
        font.family: medium.name
    }

    Grid {
        x: 20
        y: 20
        columns: 4
        columnSpacing: 30
        rowSpacing: 22

        Column {
            spacing: 6
            Caption { text: "CRectangle / window buttons" }
            Row {
                spacing: 8
                CRectangle { width: 40; height: 24 }
                Repeater {
                    model: ["close", "minimize", "maximize", "restore"]
                    CRectangle {
                        required property string modelData
                        width: 16; height: 16
                        groupName: "system_" + modelData + "_btn_bg"
                        CImage {
                            anchors.centerIn: parent
                            groupName: "system_" + parent.modelData + "_icon"
                        }
                    }
                }
            }
        }
        Column {
            spacing: 6
            Caption { text: "CTextView / ETextLink" }
            CTextView { text: "Themed text" }
            ETextLink { text: "Read the <a href=\"guide\">guide</a> first" }
        }
        Column {
            spacing: 6
            Caption { text: "CLinearGradient / CDropShadow" }
            Item {
                width: 160; height: 30
                Rectangle { id: shadowSource; anchors.fill: parent; anchors.margins: 6; radius: 4; color: "#FFFFFF" }
                CDropShadow { anchors.fill: shadowSource; source: shadowSource }
            }
            CLinearGradient { width: 160; height: 14 }
        }
        Column {
            spacing: 6
            Caption { text: "CRoundRectangle (top corners)" }
            CRoundRectangle { width: 120; height: 40; radius: 12; radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop }
        }

        Column {
            spacing: 6
            Caption { text: "CBorderImage / CValueTips" }
            Row {
                spacing: 10
                CBorderImage { minWidth: 60; gapWidth: 8; height: 24; text: "Caption" }
                CValueTips { text: "42" }
            }
        }
        Column {
            spacing: 6
            Caption { text: "CTextField / CTextArea" }
            Rectangle {
                width: 180; height: 30; radius: 4; color: "#FFFFFF"
                CTextField { anchors.fill: parent; placeholderText: "Type here" }
            }
            Rectangle {
                width: 180; height: 44; radius: 4; color: "#2A2D36"
                CTextArea { anchors.fill: parent; text: "Two lines\nof text"; focus: false; cursorVisible: false }
            }
        }
        Column {
            spacing: 6
            Caption { text: "CSlider / CVolumeSlider" }
            CSlider { width: 180; value: 40 }
            CVolumeSlider { width: 180; value: 70 }
        }
        Column {
            spacing: 6
            Caption { text: "CProgressBar / ECircleProgressBar" }
            CProgressBar { width: 180; height: 16; value: 65 }
            ECircleProgressBar { width: 40; height: 40; progress: 0.7 }
        }

        Column {
            spacing: 6
            Caption { text: "CTabView" }
            CTabView {
                width: 200; height: 70
                tabs: [{ title: "General" }, { title: "Export" }]
                Rectangle { color: "#30343F" }
                Rectangle { color: "#4A3F5F" }
            }
        }
        Column {
            spacing: 6
            Caption { text: "CChartView" }
            CChartView {
                id: chart
                width: 200; height: 80
                sampleCount: 20
                Component.onCompleted: {
                    for (let i = 0; i <= 20; ++i) {
                        const v = 0.6 * Math.sin(i / 3)
                        chart.leftLineSeries.append(i, Math.abs(v))
                        chart.rightLineSeries.append(i, -Math.abs(v))
                    }
                }
            }
        }
        Column {
            spacing: 6
            Caption { text: "EBorderRadius / ERoundShape / ERoundImage" }
            Row {
                spacing: 10
                Item {
                    width: 60; height: 40
                    Rectangle { anchors.fill: parent; color: "#3A7BD5" }
                    EBorderRadius { anchors.fill: parent; cornerColor: page.color }
                }
                ERoundShape {
                    width: 60; height: 40; radius: 10
                    radiusCorners: Qt.AlignLeft | Qt.AlignTop | Qt.AlignBottom
                    contentItem: Component { Rectangle { color: "#E0604A" } }
                }
                ERoundImage {
                    width: 40; height: 40
                    image: "qrc:/KorvantaUtilsUI/images/system/icon_maximize@2x.png"
                }
            }
        }
        Column {
            spacing: 6
            Caption { text: "ECheckBox / ECheckBoxAnim / ESwitch" }
            Row {
                spacing: 12
                ECheckBox { width: 20; height: 20; checked: true }
                ECheckBoxAnim { width: 24; height: 24; select: true; animDuration: 0 }
                ESwitch { isChecked: true }
                ESwitch {}
            }
        }

        Column {
            spacing: 6
            Caption { text: "EDrawButton / ECombox" }
            Row {
                spacing: 12
                EDrawButton { height: 32; buttonText: "Export"; buttonRadius: 6 }
                ECombox { height: 28; text: "1080p" }
            }
        }
        Column {
            spacing: 6
            Caption { text: "EPopup (open, modeless)" }
            Item {
                width: 200; height: 70
                EPopup {
                    visible: true
                    width: 180; height: 56
                    animationTime: 0
                    closePolicy: Popup.NoAutoClose
                    CTextView { anchors.centerIn: parent; text: "A pop-up" }
                }
            }
        }
        Column {
            spacing: 6
            Caption { text: "EDoubleClick" }
            Rectangle {
                width: 120; height: 30; radius: 4; color: "#3F4553"
                Text { anchors.centerIn: parent; text: "double-click me"; color: "#FFFFFF"; font.family: medium.name }
                EDoubleClick { anchors.fill: parent }
            }
        }
        Column {
            id: animated
            spacing: 6
            Caption { text: "ELoadingAnimSpin / EProgressAnim" }
            Row {
                spacing: 12
                Rectangle { width: 28; height: 28; radius: 4; color: "#3F4553"; ELoadingAnimSpin { anchors.centerIn: parent } }
                EProgressAnim { width: 140; height: 8; isDarkType: page.startTheme === "Dark" }
            }
        }
    }

    property string startTheme: "Dark"
}
