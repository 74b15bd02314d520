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
    readonly property bool isCuting: canCut && timelinePanel && timelinePanel.editMode === "cut"
    readonly property int minDuration: 200
    property int edgeWidth: 12
    property bool isDragging: false
    property bool isResizingLeft: false
    property bool isResizingRight: false
    readonly property bool isHovered: contentLoader.item ? contentLoader.item.hovered : false
    readonly property int cropLeftAllTime: track ? (track.revision, track.cropLeftAllTime(itemIndex)) : 0
    readonly property int previewStartTime: track ? (track.revision, track.previewStart(itemIndex)) : startTime
    readonly property int previewEndTime: track ? (track.revision, track.previewEnd(itemIndex)) : endTime
    // The range shown while a gesture runs; the model changes only when it ends.
    property int gestureStart: 0
    property int gestureEnd: 0
    readonly property bool inGesture: isDragging || isResizingLeft || isResizingRight
    readonly property int shownStart: inGesture ? gestureStart : previewStartTime
    readonly property int shownEnd: inGesture ? gestureEnd : previewEndTime

    signal moved(int newStartTime, int newEndTime)
    signal resizedLeft(int delta)
    signal resizedRight(int delta)
    signal cutRequested(real cutTime)
    signal deleteRequested()
    signal clicked()

    x: timelinePanel.timeToPixel(shownStart)
    width: Math.max(0, timelinePanel.timeToPixel(shownEnd) - timelinePanel.timeToPixel(shownStart) - 1)
    z: inGesture ? 1 : 0
    clip: true
    opacity: isActive ? 1 : 0.5
    activeFocusOnTab: false

    // Only what can be seen animates.
    Behavior on x { enabled: !root.inGesture && root.inView; NumberAnimation { duration: 200; easing.type: Easing.Linear } }
    Behavior on width { enabled: !root.inGesture && root.inView; NumberAnimation { duration: 200; easing.type: Easing.Linear } }

    Keys.onDeletePressed: root.deleteRequested()

    // Long elements draw only the part in view and 500 px either side.
    readonly property real viewLeft: timelinePanel.flickableContentX - x
    readonly property real viewRight: timelinePanel.flickableContentX + timelinePanel.flickableWidth - x
    // Content only for elements in or near the view, so long timelines keep few items.
    readonly property bool inView: x + width >= timelinePanel.flickableContentX - 200
                                   && x <= timelinePanel.flickableContentX + timelinePanel.flickableWidth + 200
    readonly property alias contentLoader: contentLoader
    Loader {
        id: contentLoader
        anchors.fill: parent
        active: root.inView || root.inGesture || root.activeFocus
        sourceComponent: Item {
            readonly property bool hovered: bodyArea.containsMouse || leftEdge.containsMouse || rightEdge.containsMouse
            readonly property alias bodyArea: bodyArea
            Rectangle {
                id: body
                objectName: "body"
                x: root.width > 2000 ? Math.max(0, root.viewLeft - 500) : 0
                width: (root.width > 2000 ? Math.min(root.width, root.viewRight + 500) : root.width) - x
                height: parent.height
                radius: 8
                color: root.itemColor
                border.width: root.checked || root.isHovered ? 1 : 0
                border.color: root.checked ? OkuTheme.contrastAltHighColor : OkuTheme.contrastAltColor
            }

            Row {
                objectName: "content"
                visible: root.width > 46
                x: Math.max(0, body.x) + 18
                width: Math.min(root.width, body.x + body.width) - x - 18
                anchors.verticalCenter: parent.verticalCenter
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
                    width: Math.max(0, parent.width - (root.iconSource !== "" ? 26 : 0))
                    visible: parent.width > 20
                    text: root.label
                    font.pixelSize: 12
                    font.bold: true
                    color: "white"
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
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
            OkuFontText {
                objectName: "cutCursor"
                visible: root.isCuting && bodyArea.containsMouse
                text: "\ue630"
                font.pixelSize: 32
                color: "white"
                style: Text.Outline
                styleColor: "#202020"
                x: bodyArea.mouseX - width / 2 + 1
                y: bodyArea.mouseY - height / 2 + 1
                z: 3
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
        }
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

        OkuRoundRectangle {
            anchors.fill: parent
            visible: edge.containsMouse || edge.inUse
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
