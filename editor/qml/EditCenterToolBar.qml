import QtQuick

// Stand-in for the centre tool bar: 50 high, with the track switches the main window binds.
Item {
    id: toolBar

    property var timelinePanel: null
    property int rightPanelToolWidth: 200
    property bool autoZoomChecked: true
    property bool cameraLayoutChecked: true

    implicitHeight: 50
}
