import QtQuick

// Stand-in for the timeline panel: takes the main window's calls and raises nothing.
Item {
    id: panel

    property int currentPosition: 0
    property bool showCameraTrack: true
    property bool showZoomTrack: true
    property real zoomLevel: 0

    signal trackItemClicked(string trackId, var delegateModelItem, bool canDelete)
    signal trackItemRemoved(string trackId, var index)

    function initTimeline() {
    }
}
