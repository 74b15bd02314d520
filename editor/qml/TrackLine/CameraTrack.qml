import QtQuick

// The camera layouts: free intervals on the edited timeline; the model fills in the layout.
BaseTrack {
    trackId: "camera"
    height: 40
    trackColor: "#7714C2"
    edgeColor: "#A330FA"
    trackIcon: "qrc:/edit/images/icons/icon-camera.png"
    canMove: true
    canAddItems: true
    isRippleMode: false
    labelFunction: element => "Camera Layout"
}
