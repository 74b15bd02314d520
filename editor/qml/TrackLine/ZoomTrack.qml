import QtQuick

// The zoom steps: free intervals on the edited timeline.
BaseTrack {
    trackId: "zoom"
    height: 40
    trackColor: "#00979F"
    edgeColor: "#00B5BE"
    trackIcon: "qrc:/edit/images/icons/icon-zoom.png"
    canMove: true
    canAddItems: true
    isRippleMode: false
    newElementDefaults: ({ zooms: 2.0 })
    labelFunction: element => qsTr("Zoom %1X").arg(Number(element.zooms).toFixed(1))
}
