import QtQuick

// Stand-in for the right panel: 360 wide, takes the pages the timeline asks for.
Item {
    id: rootSettingPanel

    implicitWidth: 360

    function setTrackSettingPage(trackId, delegateModelItem, canDelete) {
    }

    function trackItemRemoved(trackId, index) {
    }
}
