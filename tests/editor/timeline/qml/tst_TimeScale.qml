import QtQuick
import QtTest
import "../../../../editor/qml/TrackLine"

// The ruler's tick interval, labels and the tick items it keeps alive; the play head's drag.
Item {
    id: root
    width: 1000
    height: 300

    QtObject {
        id: panel
        property real pixelsPerSecond: 120
        property int previewTotalDuration: 61000
    }

    TimeScaleTrack {
        id: ruler
        timelinePanel: panel
        width: 1000
        height: 45
    }

    PlayHead {
        id: head
        x: 200
        y: 60
        height: 200
        draggable: true
    }
    PlayHead {
        id: cursor
        x: 400
        y: 60
        height: 200
    }
    SignalSpy { id: dragSpy; target: head; signalName: "dragPositionChanged" }

    TestCase {
        name: "TimeScale"
        when: windowShown

        // The tick item standing at this second, if any.
        function tickAt(seconds) {
            const repeater = ruler.tickRepeater;
            for (let i = 0; i < repeater.count; ++i) {
                const tick = repeater.itemAt(i);
                if (Math.abs(tick.seconds - seconds) < 0.01)
                    return tick;
            }
            return null;
        }

        function labelOf(tick) {
            for (let i = 0; i < tick.children.length; ++i) {
                if (tick.children[i].objectName === "tickLabel")
                    return tick.children[i].visible ? tick.children[i].text : "";
            }
            return "";
        }

        function init() {
            ruler.contentX = 0;
        }

        function test_intervals_data() {
            return [
                { tag: "120 px/s", pps: 120, interval: 1 },
                { tag: "300 px/s", pps: 300, interval: 0.5 },
                { tag: "2 px/s", pps: 2, interval: 30 },
                { tag: "1 px/s", pps: 1, interval: 30 },
                { tag: "0.5 px/s", pps: 0.5, interval: 60 },
                { tag: "20 px/s", pps: 20, interval: 5 },
            ];
        }
        function test_intervals(data) {
            panel.pixelsPerSecond = data.pps;
            compare(ruler.secondsPerTick, data.interval);
        }

        function test_labelsAtTwoPixelsPerSecond() {
            panel.pixelsPerSecond = 2;
            panel.previewTotalDuration = 61000;
            compare(ruler.minuteCount, 2);
            compare(ruler.ticksPerMinute, 2);
            compare(labelOf(tickAt(0)), "0");
            compare(labelOf(tickAt(30)), "00:30");
            compare(labelOf(tickAt(60)), "01:00");
            verify(tickAt(60).visible);
            const past = tickAt(90);
            verify(!past || !past.visible, "01:30 lies past 61 s");
        }

        function test_halfSecondTicksHaveNoLabel() {
            panel.pixelsPerSecond = 300;
            panel.previewTotalDuration = 61000;
            compare(labelOf(tickAt(0.5)), "");
            compare(labelOf(tickAt(1)), "00:01");
        }

        function test_ticksPastTheEndAreHidden() {
            panel.pixelsPerSecond = 120;
            panel.previewTotalDuration = 61000;
            compare(ruler.minuteCount, 2);
            ruler.contentX = 60 * 120 - 500;
            verify(tickAt(61).visible);
            const past = tickAt(62);
            verify(!past || !past.visible);
        }

        function test_tickItemsStayBounded() {
            panel.pixelsPerSecond = 120;
            panel.previewTotalDuration = 3600000;
            compare(ruler.minuteCount, 60);
            // Scrolled in steps of less and more than a tick: every second in view has its
            // labelled tick, and no item stands further than three ticks from the view.
            for (let x = 0; x < 60 * 7200 - 1000; x += 24970) {
                ruler.contentX = x;
                const alive = ruler.tickItemCount();
                verify(alive > 0 && alive <= Math.ceil(1000 / 110) + 3, "at " + x + ": " + alive);
                for (let s = Math.ceil(x / 120); s <= (x + 1000) / 120; ++s) {
                    const tick = tickAt(s);
                    verify(tick !== null && tick.visible, "at " + x + ": " + s + " s");
                    compare(labelOf(tick), s === 0 ? "0" : ruler.formatTime(s));
                }
                for (let i = 0; i < alive; ++i) {
                    const seconds = ruler.tickRepeater.itemAt(i).seconds;
                    verify(seconds >= x / 120 - 3 && seconds <= (x + 1000) / 120 + 3, "at " + x + ": " + seconds);
                }
            }
        }

        function test_playHeadDrag() {
            dragSpy.clear();
            const startX = head.x + head.width / 2;
            mousePress(root, startX, head.y + 5);
            for (let i = 1; i <= 5; ++i)
                mouseMove(root, startX + i * 10, head.y + 5);
            mouseRelease(root, startX + 50, head.y + 5);
            verify(dragSpy.count > 0);
            // The head does not move itself: each report is the lead from the press.
            compare(dragSpy.signalArguments[dragSpy.count - 1][0], 50);
            compare(head.x, 200);
            // The preview cursor cannot be dragged.
            dragSpy.target = cursor;
            dragSpy.clear();
            mousePress(root, cursor.x + 6, cursor.y + 5);
            mouseMove(root, cursor.x + 40, cursor.y + 5);
            mouseRelease(root, cursor.x + 40, cursor.y + 5);
            compare(dragSpy.count, 0);
        }
    }
}
