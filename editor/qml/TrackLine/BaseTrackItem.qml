import QtQuick
import KorvantaUtilsUI

// One element of a track, placed by its times on the timeline. Gestures ask the track for
// the range they may reach and report the result when they end; the track makes the edit.
FocusScope {
    id: root

    required property int startTime
    required property int endTime
    property real speed: 1.0
    property bool isActive: true
    required property var timelinePanel
    property var track: null            // the track's TimelineTrack
    property bool checked: false
    property color itemColor: "#4A7FE8"
    property color edgeColor: "#3B76FF"
    property string label: ""
    property string iconSource: ""
    property int itemIndex: 0
    property bool canMove: true
    property bool canResize: true
    property bool canCut: true
    // Whether changes of place glide; a view handed to another element jumps to it.
    property bool glides: true
    readonly property bool isCuting: canCut && timelinePanel && timelinePanel.editMode === "cut"
    readonly property int minDuration: 200
    property int edgeWidth: 12
    property bool isDragging: false
    property bool isResizingLeft: false
    property bool isResizingRight: false
    readonly property int cropLeftAllTime: track ? (track.revision, track.cropLeftAllTime(itemIndex)) : 0
    readonly property int previewStartTime: track ? (track.revision, track.previewStart(itemIndex)) : startTime
    readonly property int previewEndTime: track ? (track.revision, track.previewEnd(itemIndex)) : endTime
    // The range shown while a gesture runs; the model changes only when it ends.
    property int gestureStart: 0
    property int gestureEnd: 0
    readonly property bool inGesture: isDragging || isResizingLeft || isResizingRight
    // The element shown; a view handed to another element drops the gesture it was in, which
    // would otherwise end as an edit of the new one.
    property string elementId: ""
    onElementIdChanged: {
        isDragging = false;
        isResizingLeft = false;
        isResizingRight = false;
    }
    readonly property int shownStart: inGesture ? gestureStart : previewStartTime
    readonly property int shownEnd: inGesture ? gestureEnd : previewEndTime

    signal moved(int newStartTime, int newEndTime)
    signal resizedLeft(int delta)
    signal resizedRight(int delta)
    signal cutRequested(real cutTime)
    signal deleteRequested()
    signal clicked()

    // The times the view stands at: edits glide there, a change of scale (a zoom step, a
    // resized panel) places every view at once instead of animating hundreds of them.
    property real placedStart: shownStart
    property real placedEnd: shownEnd
    readonly property bool animatesPlace: glides && !inGesture
    Behavior on placedStart { enabled: root.animatesPlace; NumberAnimation { duration: 200; easing.type: Easing.Linear } }
    Behavior on placedEnd { enabled: root.animatesPlace; NumberAnimation { duration: 200; easing.type: Easing.Linear } }

    // Read once per view: every view follows each zoom step.
    readonly property real pixelsPerSecond: timelinePanel.pixelsPerSecond
    x: placedStart / 1000 * pixelsPerSecond
    width: Math.max(0, placedEnd / 1000 * pixelsPerSecond - x - 1)
    z: inGesture ? 1 : 0
    // Only the cut tool's cursor can reach past the view.
    clip: cutCursor.active
    opacity: isActive ? 1 : 0.5
    activeFocusOnTab: false

    Keys.onDeletePressed: root.deleteRequested()

    readonly property bool isHovered: bodyArea.containsMouse || leftEdge.containsMouse || rightEdge.containsMouse

    // Long elements draw only the part in view and 500 px either side.
    readonly property bool isLong: width > 2000
    Rectangle {
        id: body
        objectName: "body"
        x: root.isLong ? Math.max(0, root.timelinePanel.flickableContentX - root.x - 500) : 0
        width: (root.isLong ? Math.min(root.width, root.timelinePanel.flickableContentX
                                       + root.timelinePanel.flickableWidth - root.x + 500)
                            : root.width) - x
        height: parent.height
        radius: 8
        color: root.itemColor
        border.width: root.checked || root.isHovered ? 1 : 0
        border.color: root.checked ? OkuTheme.contrastAltHighColor : OkuTheme.contrastAltColor
    }

    // The icon and label, made when the view first grows wide enough and kept: a zoom step
    // widens every view of one length past this width at once. Views are handed to other
    // elements as the view moves, so what they make stays with them.
    Loader {
        id: contentLoader
        readonly property bool wide: root.width > 46
        property bool madeWide: wide
        onWideChanged: if (wide) madeWide = true
        active: madeWide
        visible: wide
        anchors.left: body.left
        anchors.right: body.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Row {
            id: content
            objectName: "content"
            spacing: 6
            Image {
                width: 20
                height: 20
                fillMode: Image.PreserveAspectFit
                source: root.iconSource
                visible: root.iconSource !== ""
                anchors.verticalCenter: parent.verticalCenter
            }
            OkuText {
                objectName: "label"
                width: Math.max(0, contentLoader.width - (root.iconSource !== "" ? 26 : 0))
                visible: contentLoader.width > 20
                text: root.label
                font.pixelSize: 12
                font.bold: true
                color: "white"
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // Body: drag, click, cut.
    MouseArea {
        id: bodyArea
        objectName: "bodyArea"
        anchors.fill: parent
        hoverEnabled: true
        propagateComposedEvents: !root.isCuting
        // The track area would take a sideways drag for scrolling.
        preventStealing: root.canMove
        cursorShape: root.isCuting ? Qt.BlankCursor
                   : root.isDragging ? Qt.ClosedHandCursor
                   : root.canMove ? Qt.OpenHandCursor : Qt.ArrowCursor
        property real pressScreenX: 0
        property bool pressMoved: false

        onPressed: mouse => {
            pressScreenX = mapToGlobal(mouse.x, mouse.y).x;
            pressMoved = false;
            if (root.canMove && !root.isCuting && root.track) {
                root.gestureStart = root.previewStartTime;
                root.gestureEnd = root.previewEndTime;
                root.isDragging = true;
            }
        }
        onPositionChanged: mouse => {
            if (!root.isDragging)
                return;
            const offset = (mapToGlobal(mouse.x, mouse.y).x - pressScreenX) * 1000 / root.timelinePanel.pixelsPerSecond;
            const range = root.track.proposeMove(root.itemIndex, offset);
            if (range.start === undefined)
                return;
            root.gestureStart = range.start;
            root.gestureEnd = range.end;
            if (range.start !== root.previewStartTime)
                pressMoved = true;
        }
        onReleased: {
            if (!root.isDragging)
                return;
            // The edit lands before the gesture ends, so the item does not jump back first.
            if (root.gestureStart !== root.previewStartTime)
                root.moved(root.gestureStart, root.gestureEnd);
            root.isDragging = false;
        }
        onCanceled: {
            root.isDragging = false;
        }
        onClicked: mouse => {
            if (root.isCuting) {
                const cutTime = root.timelinePanel.pixelToTime(root.x + mouse.x);
                if (root.track && root.track.canCutAt(root.itemIndex, cutTime))
                    root.cutRequested(cutTime);
                return;
            }
            if (!pressMoved) {
                root.forceActiveFocus();
                root.clicked();
            }
            mouse.accepted = false;
        }
    }

    // The cut tool's cursor, drawn where the pointer is.
    Loader {
        id: cutCursor
        active: root.isCuting && bodyArea.containsMouse
        z: 3
        sourceComponent: OkuFontText {
            objectName: "cutCursor"
            text: "\ue630"
            font.pixelSize: 32
            color: "white"
            style: Text.Outline
            styleColor: "#202020"
            x: bodyArea.mouseX - width / 2 + 1
            y: bodyArea.mouseY - height / 2 + 1
        }
    }

    EdgeHandle {
        id: leftEdge
        objectName: "leftEdge"
        isLeft: true
        anchors.left: parent.left
    }
    EdgeHandle {
        id: rightEdge
        objectName: "rightEdge"
        isLeft: false
        anchors.right: parent.right
    }

    component EdgeHandle: MouseArea {
        id: edge
        property bool isLeft: true
        property real pressScreenX: 0
        width: root.edgeWidth
        height: parent.height
        visible: root.canResize && !root.isCuting && root.width > root.edgeWidth
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.SizeHorCursor
        z: 2
        readonly property bool inUse: isLeft ? root.isResizingLeft : root.isResizingRight

        onPressed: mouse => {
            pressScreenX = mapToGlobal(mouse.x, mouse.y).x;
            root.gestureStart = root.previewStartTime;
            root.gestureEnd = root.previewEndTime;
            if (isLeft)
                root.isResizingLeft = true;
            else
                root.isResizingRight = true;
        }
        onPositionChanged: mouse => {
            if (!inUse)
                return;
            const offset = (mapToGlobal(mouse.x, mouse.y).x - pressScreenX) * 1000 / root.timelinePanel.pixelsPerSecond;
            const range = isLeft ? root.track.proposeResizeLeft(root.itemIndex, offset)
                               : root.track.proposeResizeRight(root.itemIndex, offset);
            if (range.start === undefined)
                return;
            root.gestureStart = range.start;
            root.gestureEnd = range.end;
        }
        onReleased: {
            if (!inUse)
                return;
            if (isLeft && root.gestureStart !== root.previewStartTime)
                root.resizedLeft(root.gestureStart - root.previewStartTime);
            else if (!isLeft && root.gestureEnd !== root.previewEndTime)
                root.resizedRight(root.previewEndTime - root.gestureEnd);
            root.isResizingLeft = false;
            root.isResizingRight = false;
        }
        onCanceled: {
            root.isResizingLeft = false;
            root.isResizingRight = false;
        }

        // The handle is drawn only while it is hovered or in use.
        Loader {
            anchors.fill: parent
            active: edge.containsMouse || edge.inUse
            sourceComponent: OkuRoundRectangle {
                color: root.edgeColor
                borderWidth: 0
                cornersRadius: edge.isLeft ? [8, 0, 0, 8] : [0, 8, 8, 0]
                Rectangle {
                    width: 4
                    height: 12
                    radius: 2
                    color: OkuTheme.contrastAltColor
                    anchors.centerIn: parent
                }
            }
        }
    }

}
