import QtQuick
import KorvantaUtilsUI
import KorvantaEditor 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// A timeline track: the elements of one list model as boxes placed by time, the hover add
// button, and the reactions to its elements' gestures. Only elements in and near the view
// have boxes. What an edit may do and the edit
// itself belong to its TimelineTrack (`logic`), which also applies undo and redo.
Item {
    id: root

    required property var timelinePanel
    required property string trackId
    property color trackColor: "#4A7FE8"
    property color edgeColor: "#00B5BE"
    property string trackIcon: ""
    property bool canAddItems: true
    property bool canMove: true
    property bool isRippleMode: false
    property int defaultItemDuration: 3000
    // Elements of the track, and element views alive.
    readonly property int itemCount: logic.count
    readonly property alias viewCount: repeater.count
    property var trackModel: null
    property int hoverPixelX: -1
    readonly property alias trackRepeater: repeater
    readonly property bool isLastVideoItem: trackId === "video" && logic.count <= 1
    // Text of an element from its delegate model object.
    property var labelFunction: null
    // Keys a new element starts with besides its id and times.
    property var newElementDefaults: ({})
    readonly property alias logic: logic
    readonly property alias addButton: addButton

    signal itemAdded(int startTime, int duration, int insertIndex)
    signal itemRemoved(int index)
    signal itemClicked(var delegateModelItem)
    signal itemDataChanged(int index)
    signal lastItemPreviewEndTimeChanged()
    signal overlapDetected(string details)
    signal rippleCropChanged(int previewTime, int cropTime, bool isCropLeft)

    height: 50

    TimelineTrack {
        id: logic
        trackId: root.trackId
        model: root.trackModel
        rippleMode: root.isRippleMode
        canMove: root.canMove
        totalDuration: root.timelinePanel ? root.timelinePanel.totalDuration : 0
        newElementDefaults: root.newElementDefaults
        debug: typeof YSO_DEBUG !== "undefined" && YSO_DEBUG === true
        onItemAdded: (startTime, duration, insertIndex) => root.itemAdded(startTime, duration, insertIndex)
        onItemRemoved: index => root.itemRemoved(index)
        onOverlapDetected: details => root.overlapDetected(details)
        onRippleCropChanged: (previewTime, cropTime, isCropLeft) => root.rippleCropChanged(previewTime, cropTime, isCropLeft)
        onLastPreviewEndChanged: root.lastItemPreviewEndTimeChanged()
    }

    // A quarter of a view either side of the view.
    TimelineVisibleElements {
        id: visibleElements
        track: logic
        fromMs: root.timelinePanel ? root.timelinePanel.pixelToTime(root.timelinePanel.flickableContentX
                                                                    - root.timelinePanel.flickableWidth / 4) : 0
        toMs: root.timelinePanel ? root.timelinePanel.pixelToTime(root.timelinePanel.flickableContentX
                                                                  + root.timelinePanel.flickableWidth * 1.25) : 0
        keepElementId: root.timelinePanel ? root.timelinePanel.checkedElementId : ""
    }

    Connections {
        target: root.trackModel
        ignoreUnknownSignals: true
        function onDataChanged(topLeft) { root.itemDataChanged(topLeft.row); }
    }

    function generateElementId() { return logic.generateElementId(); }
    function setDisplayTextAt(index, text) {
        const view = getItemViewAt(index);
        if (view)
            view.label = text;
    }
    // The view of the element at this row of the track, while it has one.
    function getItemViewAt(index) {
        for (let i = 0; i < repeater.count; ++i) {
            const view = repeater.itemAt(i);
            if (view && view.itemIndex === index)
                return view;
        }
        return null;
    }
    function getGapAtPixel(pixelX) {
        if (!timelinePanel || !trackModel || pixelX < 0)
            return { start: 0, end: 0, duration: 0 };
        return logic.gapAt(timelinePanel.pixelToTime(pixelX));
    }
    function checkOverlap(excludeIndex, startTime, endTime) { return logic.checkOverlap(excludeIndex, startTime, endTime); }
    function isOverItem(pixelX) { return logic.isOverItem(timelinePanel.pixelToTime(pixelX)); }
    function addItem(startTime, duration) { return logic.addItem(Math.round(startTime), duration); }
    function cutItemAt(index, cutTime) { return logic.cutItemAt(index, Math.round(cutTime)); }
    function removeItem(index) { return logic.removeItem(index); }
    function setAllItemProperty(propertyName, value) { logic.setAllItemProperty(propertyName, value); }
    function applyExternalSpeed(previewStartTime, previewEndTime, oldSpeed, newSpeed) {
        logic.applyExternalSpeed(previewStartTime, previewEndTime, oldSpeed, newSpeed);
    }
    function applyExternalRippleCrop(previewTime, cropTime, isCropLeft) {
        logic.applyExternalRippleCrop(previewTime, cropTime, isCropLeft);
    }
    function checkAllOverlaps() { return logic.checkAllOverlaps(); }

    Repeater {
        id: repeater
        model: root.trackModel ? visibleElements : null

        BaseTrackItem {
            id: item
            required property int sourceRow
            required property var model
            timelinePanel: root.timelinePanel
            track: logic
            glides: !visibleElements.handingOver
            elementId: model.elementId
            startTime: model.startTime
            endTime: model.endTime
            speed: model.speed !== undefined ? model.speed : 1.0
            isActive: model.isActive !== undefined ? model.isActive : true
            itemIndex: sourceRow
            height: root.height
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            checked: root.timelinePanel && model.elementId === root.timelinePanel.checkedElementId
            iconSource: model.iconSource ? model.iconSource : root.trackIcon
            itemColor: root.trackColor
            edgeColor: root.edgeColor
            canMove: root.canMove
            label: root.labelFunction ? root.labelFunction(model) : ""

            onMoved: (newStartTime, newEndTime) => {
                if (logic.moveItem(sourceRow, newStartTime))
                    InfoEdit.resultTrack(root.trackId, "Move");
            }
            onResizedLeft: delta => {
                if (logic.resizeLeft(sourceRow, delta))
                    InfoEdit.resultTrack(root.trackId, delta > 0 ? "Shorten" : "Extend");
            }
            onResizedRight: delta => {
                if (logic.resizeRight(sourceRow, delta))
                    InfoEdit.resultTrack(root.trackId, delta > 0 ? "Shorten" : "Extend");
            }
            onCutRequested: cutTime => {
                if (root.trackId === "video")
                    InfoEdit.clickCutTimeTrack();
                logic.cutAtPreview(sourceRow, cutTime);
            }
            onDeleteRequested: logic.removeItem(sourceRow)
            onClicked: root.itemClicked(model)
            Component.onCompleted: root.itemDataChanged(sourceRow)
        }
    }

    // The add button, in a free gap under the pointer.
    HoverHandler {
        id: hover
        enabled: root.canAddItems
        onPointChanged: root.hoverPixelX = point.position.x
        onHoveredChanged: if (!hovered) root.hoverPixelX = -1
    }

    Rectangle {
        id: addButton
        objectName: "addButton"
        readonly property var gap: (logic.revision, logic.editedLength, root.timelinePanel.pixelsPerSecond,
                                    root.getGapAtPixel(root.hoverPixelX))
        readonly property bool overItem: (logic.revision, root.hoverPixelX >= 0 && root.isOverItem(root.hoverPixelX))
        visible: root.canAddItems && hover.hovered && root.hoverPixelX >= 0 && !overItem
                 && gap.duration >= root.defaultItemDuration
        width: root.timelinePanel.timeToPixel(root.defaultItemDuration)
        height: root.height
        radius: 6
        color: root.trackColor
        opacity: 0.9
        z: 5
        x: gap.duration >= root.defaultItemDuration
           ? Math.max(root.timelinePanel.timeToPixel(gap.start),
                      Math.min(root.hoverPixelX - width / 2, root.timelinePanel.timeToPixel(gap.end) - width))
           : 0

        OkuText {
            anchors.centerIn: parent
            visible: parent.width >= 40
            text: "+"
            font.pixelSize: 24
            font.bold: true
            color: "white"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                InfoEdit.clickAddTrack(root.trackId);
                root.addItem(root.timelinePanel.pixelToTime(addButton.x), root.defaultItemDuration);
            }
        }
    }
}
