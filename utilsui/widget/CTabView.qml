import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A row of text tabs with an underline under the selected tab, above a stack of pages (the
// items declared inside the view, page i for tab i).
Item {
    id: root

    property int spacing: 20
    property int lineHeight: 3
    property int showHeight: 32
    property string activeGroupName: "tabview_active_color"
    property string normalGroupName: "tabview_normal_color"
    property alias currentIndex: tabBar.currentIndex
    property var tabs: []
    default property alias contentChildren: pages.data

    implicitWidth: 200
    implicitHeight: showHeight + pages.implicitHeight

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabBar
            Layout.fillWidth: true
            implicitHeight: root.showHeight
            background: Item {}

            Repeater {
                model: root.tabs
                delegate: TabButton {
                    id: tab
                    required property var modelData
                    readonly property bool active: TabBar.index === tabBar.currentIndex || hovered
                    readonly property string title: (modelData && modelData.title !== undefined) ? modelData.title : ""
                    padding: 0
                    implicitWidth: activeLabel.implicitWidth + 2 * root.spacing
                    implicitHeight: root.showHeight
                    background: Item {}
                    contentItem: Item {
                        CTextView {
                            id: activeLabel
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: root.showHeight
                            verticalAlignment: Text.AlignVCenter
                            groupName: root.activeGroupName
                            text: tab.title
                            visible: tab.active
                        }
                        CTextView {
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: root.showHeight
                            verticalAlignment: Text.AlignVCenter
                            groupName: root.normalGroupName
                            text: tab.title
                            visible: !tab.active
                        }
                        CRectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            width: activeLabel.implicitWidth
                            height: root.lineHeight
                            groupName: "tabview_select_line"
                            visible: tab.TabBar.index === tabBar.currentIndex
                        }
                    }
                }
            }
        }

        StackLayout {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabBar.currentIndex
        }
    }
}
