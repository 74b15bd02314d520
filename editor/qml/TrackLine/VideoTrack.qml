import QtQuick
import KorvantaUtilsUI

// The slices of the recording, end to end; a project without slices gets its first one here.
BaseTrack {
    id: root

    trackId: "video"
    height: 50
    trackColor: OkuTheme.mainColorHigh
    edgeColor: OkuTheme.mainColor
    trackIcon: "qrc:/edit/images/icons/icon-video.png"
    canMove: false
    canAddItems: false
    isRippleMode: true
    defaultItemDuration: 3000
    labelFunction: element => formatLabel(element.endTime - element.startTime, element.speed)

    // Recording length and speed, as "1m05s 1.0X".
    function formatLabel(lengthMs, speed) {
        const seconds = Math.floor(lengthMs / 1000);
        const secs = seconds % 60;
        return Math.floor(seconds / 60) + "m" + (secs < 10 ? "0" : "") + secs + "s " + Number(speed).toFixed(1) + "X";
    }

    onTrackModelChanged: {
        console.log("VideoTrack initTrack count:", trackModel ? trackModel.count : "null");
        if (!trackModel || trackModel.count > 0)
            return;
        const elementId = generateElementId();
        console.log("VideoTrack initTrack add elementId:", elementId);
        trackModel.insert(0, { elementId: elementId, startTime: 0, endTime: timelinePanel.totalDuration, speed: 1.0 });
        globalEditMetadata.saveToJson();
    }
}
