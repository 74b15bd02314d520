import QtQuick
import KorvantaUtilsUI

// The ruler over the tracks. A fixed set of tick items covers the view and a tick either side:
// each item stands for the ticks whose number is its index modulo the set's size, so a scroll
// moves only the items that leave the view to the ticks that enter it, and a zoom step moves
// them all without making any. Ticks are placed at once when the scale changes.
Item {
    id: root

    required property var timelinePanel
    property real contentX: 0
    // Room beside the time range at both ends, so labels of the first and last ticks in view
    // are not cut by the ruler's edges.
    property real edgeRoom: 0

    readonly property int minuteCount: timelinePanel ? Math.ceil(timelinePanel.previewTotalDuration / 1000 / 60) : 0
    readonly property real minutePixelWidth: timelinePanel ? timelinePanel.pixelsPerSecond * 60 : 1200
    readonly property real secondsPerTick: calcSecondsPerTick(minutePixelWidth)
    readonly property int ticksPerMinute: Math.round(60 / secondsPerTick)
    readonly property real tickPixelWidth: minutePixelWidth / ticksPerMinute
    readonly property alias tickRepeater: ticks

    // Tick intervals in seconds and the smallest spacing in pixels each needs.
    readonly property var tickIntervals: [0.5, 1, 2.5, 5, 10, 30, 60]
    readonly property var tickMinSpacing: [140, 110, 95, 90, 70, 30, 25]

    function calcSecondsPerTick(mWidth) {
        for (let i = 0; i < tickIntervals.length; ++i) {
            if (mWidth / (60 / tickIntervals[i]) >= tickMinSpacing[i])
                return tickIntervals[i];
        }
        return 60;
    }

    function formatTime(seconds) {
        const minutes = Math.floor(seconds / 60);
        const secs = Math.floor(seconds % 60);
        return (minutes < 10 ? "0" : "") + minutes + ":" + (secs < 10 ? "0" : "") + secs;
    }

    // As many items as ticks of this interval can meet the view; changes only with the interval
    // (or the view's width), below the smallest spacing only at the widest interval.
    readonly property real tickSpacingFloor: {
        const i = tickIntervals.indexOf(secondsPerTick);
        return Math.max(1, Math.min(tickPixelWidth, tickMinSpacing[i]));
    }
    readonly property int slotCount: Math.ceil(flick.width / tickSpacingFloor) + 3
    // The number of the first tick the items stand for: one left of the view.
    readonly property int firstTick: Math.floor(flick.contentX / tickPixelWidth) - 1

    // Tick items alive, for the view's budget.
    function tickItemCount() { return ticks.count; }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: 5
        interactive: false
        clip: true
        contentWidth: root.minuteCount * root.minutePixelWidth
        leftMargin: root.edgeRoom
        rightMargin: root.edgeRoom
        contentX: root.contentX - root.edgeRoom

        Repeater {
            id: ticks
            model: root.slotCount

            Item {
                id: tick
                required property int index
                readonly property int number: root.firstTick
                                               + ((index - root.firstTick) % root.slotCount + root.slotCount) % root.slotCount
                readonly property real seconds: number * root.secondsPerTick
                readonly property bool labelled: Math.abs(seconds - Math.round(seconds)) < 0.01
                readonly property real tickAt: number * root.tickPixelWidth
                x: tickAt
                width: root.tickPixelWidth
                height: 20
                visible: root.timelinePanel !== null && number >= 0 && seconds <= root.timelinePanel.previewTotalDuration / 1000
                         && number < root.minuteCount * root.ticksPerMinute

                OkuText {
                    objectName: "tickLabel"
                    // Centred on its tick, but kept inside the ruler while the tick is in view.
                    readonly property bool tickShown: tick.tickAt >= flick.contentX && tick.tickAt <= flick.contentX + flick.width
                    visible: tick.labelled
                    text: !tick.labelled ? "" : tick.seconds === 0 ? "0" : root.formatTime(Math.round(tick.seconds))
                    font.pixelSize: 12
                    font.bold: true
                    color: OkuTheme.contrastAltLowColor
                    height: 12
                    x: !tick.labelled ? 0 : !tickShown ? -width / 2
                       : Math.max(flick.contentX + 1 - tick.tickAt, Math.min(-width / 2, flick.contentX + flick.width - 1 - tick.tickAt - width))
                    verticalAlignment: Text.AlignVCenter
                }
                Rectangle {
                    id: tickLine
                    width: 1
                    y: 18
                    height: tick.labelled ? 20 : 5
                    color: OkuTheme.contrastAltLowColor
                }
            }
        }
    }
}
