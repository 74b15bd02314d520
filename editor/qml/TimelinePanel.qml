import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvantaUtilsUI
import KorvantaEditor 1.0
import "TrackLine"
import "InfoEvent/InfoEdit.js" as InfoEdit

// The timeline: ruler, the slice, zoom and camera tracks, the play head and the preview
// cursor. It maps time to pixels, keeps the play head in view and drives the preview; the
// tracks decide and make the edits.
Item {
    id: root

    property int totalDuration: 0
    property int previewTotalDuration: 0
    property int currentPosition: 0
    property int previewPosition: -1
    readonly property real maxVisibleSeconds: Math.max(2, Math.min(600, previewTotalDuration / 1000))
    readonly property real minVisibleSeconds: 2
    readonly property real extraVisibleMs: 100
    readonly property real flickableContentX: flickable.contentX
    readonly property real flickableWidth: flickable.width
    readonly property int zoomItemCount: zoomTrack.itemCount
    readonly property int cameraItemCount: cameraTrack.itemCount
    property real zoomLevel: 0
    property real visibleDuration: maxVisibleSeconds * 1000
    readonly property real pixelsPerSecond: flickable.width / Math.max(0.001, visibleDuration / 1000)
    readonly property int defalteShowTime: 30
    property string editMode: "select"
    property bool showZoomTrack: true
    property bool showCameraTrack: true
    property string checkedElementId: ""
    property real dragStartPosition: 0
    // The height the main window gives the panel: the ruler (45) and its gap (8), the slice
    // track (48), 48 + 8 for each visible optional track, and 16 under the tracks that keep
    // the scroll bar off them.
    readonly property int fittingHeight: 117 + 56 * ((showZoomTrack ? 1 : 0) + (showCameraTrack ? 1 : 0))

    readonly property alias videoTrack: videoTrack
    readonly property alias zoomTrack: zoomTrack
    readonly property alias cameraTrack: cameraTrack
    readonly property alias timeScale: timeScale
    readonly property alias playHead: playHead
    readonly property alias previewCursor: previewCursor
    readonly property alias flickable: flickable
    readonly property alias overlapWarning: overlapWarning

    signal trackItemClicked(string trackId, var delegateModelItem, bool canDelete)
    signal trackItemRemoved(string trackId, var index)

    function timeToPixel(timeMs) { return timeMs / 1000 * pixelsPerSecond; }
    function pixelToTime(pixel) { return pixel / pixelsPerSecond * 1000; }

    function formatTime(ms) {
        const s = Math.floor(ms / 1000);
        const m = Math.floor(s / 60);
        const r = s % 60;
        const pad = n => (n < 10 ? "0" : "") + n;
        return m > 0 ? pad(m) + ":" + pad(r) : "00:" + pad(r);
    }

    function visibleTrackCount() { return 1 + (showZoomTrack ? 1 : 0) + (showCameraTrack ? 1 : 0); }

    function visibleSpanFor(level) {
        if (maxVisibleSeconds <= 2)
            return 2000;
        return maxVisibleSeconds * Math.pow(2 / maxVisibleSeconds, level / 100) * 1000 + extraVisibleMs;
    }

    function initTimeline() {
        totalDuration = globalEditMetadata.duration;
        videoTrack.trackModel = globalEditMetadata.videoClipListModel;
        zoomTrack.trackModel = globalEditMetadata.zoomEventListModel;
        cameraTrack.trackModel = globalEditMetadata.cameraClipListModel;
        previewTotalDuration = getLastVideoPreviewEndTime();
        if (previewTotalDuration > 30000 && maxVisibleSeconds > 30) {
            const level = 100 * Math.log(defalteShowTime / maxVisibleSeconds) / Math.log(2 / maxVisibleSeconds);
            zoomLevel = Math.max(0, Math.min(100, level));
        } else {
            zoomLevel = 0;
        }
        visibleDuration = visibleSpanFor(zoomLevel);
    }

    function getLastVideoPreviewEndTime() {
        if (!videoTrack.trackModel || videoTrack.logic.count === 0)
            return totalDuration;
        return videoTrack.logic.lastPreviewEnd;
    }

    // Elements are found by id: a view's row is not the element's row in its track.
    function setVideoTrackItemSpeed(delegateModelItem, speedValue) {
        videoTrack.logic.setSpeed(videoTrack.logic.indexOf(delegateModelItem.elementId), speedValue);
    }

    function trackById(trackId) {
        return trackId === "video" ? videoTrack : trackId === "zoom" ? zoomTrack : trackId === "camera" ? cameraTrack : null;
    }

    function removeTrackItem(trackId, delegateModelItem) {
        const track = trackById(trackId);
        if (track)
            track.removeItem(track.logic.indexOf(delegateModelItem.elementId));
    }

    function hasTrackElement(trackId, elementId) {
        const track = trackById(trackId);
        return track !== null && track.logic.indexOf(elementId) >= 0;
    }

    function setTrackAllItemProperty(trackId, propertyName, propertyValue) {
        const track = trackById(trackId);
        if (track)
            track.setAllItemProperty(propertyName, propertyValue);
    }

    // Whether the element may be deleted; the slice track keeps its last slice.
    function canDeleteTrackItem(trackId, index) {
        const track = trackById(trackId);
        return track ? track.logic.canDelete(index) : false;
    }

    function setZoomLevelFromWheel(up) {
        const old = zoomLevel;
        const level = up ? Math.min(100, old + 5) : Math.max(0, old - 5);
        if (level === old)
            return;
        zoomLevel = level;
        UndoManager.pushPropertyChange(root, "zoomLevel", old, level);
    }

    onZoomLevelChanged: {
        const oldX = timeToPixel(currentPosition);
        visibleDuration = visibleSpanFor(zoomLevel);
        const newX = timeToPixel(currentPosition);
        const maxX = Math.max(0, flickable.contentWidth - flickable.width);
        flickable.contentX = Math.max(0, Math.min(flickable.contentX - (oldX - newX), maxX));
    }
    onMaxVisibleSecondsChanged: visibleDuration = visibleSpanFor(zoomLevel)

    onPreviewTotalDurationChanged: {
        if (previewTotalDuration < currentPosition)
            KorvantaEditor.seekToFrameByMs(previewTotalDuration);
    }

    onCurrentPositionChanged: {
        if (currentPosition < 0) {
            console.warn("[TimelinePanel] onCurrentPositionChanged: currentPosition = " + currentPosition);
            return;
        }
        const x = timeToPixel(currentPosition) - flickable.contentX;
        if (x > flickable.width - 5)
            flickable.contentX = Math.max(0, Math.min(flickable.contentX + flickable.width, flickable.contentWidth - flickable.width));
        else if (x < 0)
            flickable.contentX = timeToPixel(currentPosition);
    }

    Connections {
        target: videoTrack
        function onLastItemPreviewEndTimeChanged() {
            Qt.callLater(() => {
                if (root)
                    root.previewTotalDuration = root.getLastVideoPreviewEndTime();
            });
        }
    }

    Rectangle {
        objectName: "card"
        anchors.fill: parent
        radius: 8
        color: "#FFF7F7F7"
        border.width: 1
        border.color: OkuTheme.popupSplitLineColor
    }

    TimeScaleTrack {
        id: timeScale
        timelinePanel: root
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        edgeRoom: 10
        height: 45
        contentX: flickable.contentX
    }

    MouseArea {
        objectName: "seekArea"
        anchors.fill: parent
        onClicked: {
            if (root.previewPosition >= 0)
                KorvantaEditor.seekToFrameByMs(root.previewPosition);
        }
    }

    OkuFlickable {
        id: flickable
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: timeScale.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 8
        contentWidth: Math.max(width, root.timeToPixel(root.previewTotalDuration) + 50)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        horizontalIndicator.itemSize: 8
        horizontalIndicator.policy: contentWidth > width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        verticalIndicator.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            width: flickable.contentWidth
            height: flickable.height - 16
            spacing: 8

            VideoTrack {
                id: videoTrack
                timelinePanel: root
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                onItemClicked: delegateModelItem => {
                    InfoEdit.clickTimeTrack();
                    root.checkedElementId = delegateModelItem.elementId;
                    root.trackItemClicked(trackId, delegateModelItem, logic.count > 1);
                }
                onItemRemoved: index => root.trackItemRemoved(trackId, index)
                onRippleCropChanged: (previewTime, cropTime, isCropLeft) =>
                    console.log("[TimelinePanel] rippleCropChanged", previewTime, cropTime, isCropLeft)
            }
            ZoomTrack {
                id: zoomTrack
                timelinePanel: root
                visible: root.showZoomTrack
                defaultItemDuration: 2000
                logic.editedLength: videoTrack.logic.lastPreviewEnd
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                onItemClicked: delegateModelItem => {
                    InfoEdit.clickZoomTrack();
                    root.checkedElementId = delegateModelItem.elementId;
                    root.trackItemClicked(trackId, delegateModelItem, true);
                }
                onItemRemoved: index => root.trackItemRemoved(trackId, index)
                onOverlapDetected: details => root.showOverlap("[TimelinePanel] ZoomTrack overlap detected!", details)
            }
            CameraTrack {
                id: cameraTrack
                timelinePanel: root
                visible: root.showCameraTrack
                defaultItemDuration: 5000
                logic.editedLength: videoTrack.logic.lastPreviewEnd
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                onItemClicked: delegateModelItem => {
                    InfoEdit.clickCameraTrack();
                    root.checkedElementId = delegateModelItem.elementId;
                    root.trackItemClicked(trackId, delegateModelItem, true);
                }
                onItemRemoved: index => root.trackItemRemoved(trackId, index)
                onOverlapDetected: details => root.showOverlap("[TimelinePanel] CameraTrack overlap detected!", details)
            }
            Item { Layout.fillHeight: true }
        }
    }

    // Edits of the slices move and stretch the elements of the visible tracks.
    Binding {
        target: videoTrack.logic
        property: "followers"
        value: [root.showZoomTrack ? zoomTrack.logic : null, root.showCameraTrack ? cameraTrack.logic : null]
    }

    PlayHead {
        id: playHead
        objectName: "playHead"
        y: 18
        height: root.height - 18
        x: root.timeToPixel(root.currentPosition) - flickable.contentX + 5
        color: OkuTheme.aideColor
        draggable: true
        onDragStarted: root.dragStartPosition = root.currentPosition
        onDragPositionChanged: deltaX => {
            const position = Math.max(0, Math.min(root.dragStartPosition + root.pixelToTime(deltaX), root.previewTotalDuration));
            root.dragStartPosition = position;
            root.currentPosition = position;
            KorvantaEditor.seekToFrameByMs(position);
        }
    }

    PlayHead {
        id: previewCursor
        objectName: "previewCursor"
        color: "#424D5C"
        z: 99
        y: 18
        height: root.height - 18
        x: panelHover.point.position.x - 5
        visible: panelHover.hovered && KorvantaEditor.pause && !playHead.isDragging
    }

    HoverHandler {
        id: panelHover
        // Where the pointer stood in the window at the last hover; null at the start of a hover.
        property var lastScenePosition: null
        // Qt Quick also hovers without a move: when the window comes up under a resting pointer
        // and after every frame while the scene changes. Only a move shows the hovered time:
        // otherwise the pointer left where a recording was stopped would show another time than
        // the play head's, and each frame so shown would bring the next such hover.
        onPointChanged: {
            if (!hovered)
                return;
            root.previewPosition = root.pixelToTime(flickable.contentX + point.position.x - 10);
            const at = point.scenePosition;
            const moved = lastScenePosition !== null && (at.x !== lastScenePosition.x || at.y !== lastScenePosition.y);
            lastScenePosition = Qt.point(at.x, at.y);
            if (moved && KorvantaEditor.pause)
                KorvantaEditor.peekFrameByMs(root.previewPosition);
        }
        onHoveredChanged: {
            lastScenePosition = null;
            if (hovered)
                return;
            root.previewPosition = -1;
            Qt.callLater(() => {
                if (root && KorvantaEditor.pause)
                    KorvantaEditor.peekFrameByMs(root.currentPosition);
            });
        }
    }

    WheelHandler {
        objectName: "zoomWheel"
        acceptedModifiers: Qt.ControlModifier
        onWheel: event => root.setZoomLevelFromWheel(event.angleDelta.y > 0)
    }

    function showOverlap(logLine, details) {
        console.error(logLine + "\n" + details);
        overlapWarning.subMessageText = details;
        overlapWarning.open();
    }

    OkuMessageBoxPopup {
        id: overlapWarning
        parent: Overlay.overlay
        messageText: qsTr("Track Overlap Warning")
        acceptText: qsTr("OK")
        cancelButtonVisible: false
    }
}
