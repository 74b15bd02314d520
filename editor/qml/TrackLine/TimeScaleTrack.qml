import QtQuick
import KorvantaUtilsUI

// The ruler over the tracks. Tick items exist only for the minutes in and next to the view.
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
    readonly property alias minuteRepeater: minutes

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

    // Tick items alive, for the view's budget.
    function tickItemCount() {
        let n = 0;
        for (let i = 0; i < minutes.count; ++i) {
            const minute = minutes.itemAt(i);
            if (minute)
                n += minute.tickCount;
        }
        return n;
    }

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
            id: minutes
            model: root.minuteCount

            Item {
                id: minute
                required property int index
                // From the place the minute moves to, not from where its animation is.
                readonly property real place: index * root.minutePixelWidth
                readonly property bool inView: place + root.minutePixelWidth >= flick.contentX - root.minutePixelWidth
                                               && place <= flick.contentX + flick.width + root.minutePixelWidth
                readonly property int tickCount: ticks.count
                readonly property alias tickRepeater: ticks
                x: place
                width: root.minutePixelWidth
                height: 20
                Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

                Repeater {
                    id: ticks
                    model: minute.inView ? root.ticksPerMinute : 0

                    Item {
                        id: tick
                        required property int index
                        readonly property real seconds: minute.index * 60 + index * root.secondsPerTick
                        readonly property bool labelled: Math.abs(seconds - Math.round(seconds)) < 0.01
                        x: index * root.tickPixelWidth
                        width: root.tickPixelWidth
                        height: 20
                        visible: root.timelinePanel && seconds <= root.timelinePanel.previewTotalDuration / 1000
                        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

                        OkuText {
                            objectName: "tickLabel"
                            // Centred on its tick, but kept inside the ruler while the tick is in view.
                            readonly property real tickAt: minute.x + tick.x
                            readonly property bool tickShown: tickAt >= flick.contentX && tickAt <= flick.contentX + flick.width
                            visible: tick.labelled
                            text: tick.seconds === 0 ? "0" : root.formatTime(Math.round(tick.seconds))
                            font.pixelSize: 12
                            font.bold: true
                            color: OkuTheme.contrastAltLowColor
                            height: 12
                            x: !tick.labelled ? 0 : !tickShown ? -width / 2
                               : Math.max(flick.contentX + 1 - tickAt, Math.min(-width / 2, flick.contentX + flick.width - 1 - tickAt - width))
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
    }
}
