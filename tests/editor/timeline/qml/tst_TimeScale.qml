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

        function ticksOf(minute) {
            const repeater = ruler.minuteRepeater.itemAt(minute).tickRepeater;
            const ticks = [];
            for (let i = 0; i < repeater.count; ++i)
                ticks.push(repeater.itemAt(i));
            return ticks;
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
            const first = ticksOf(0);
            compare(first.length, 2);
            compare(labelOf(first[0]), "0");
            compare(labelOf(first[1]), "00:30");
            const second = ticksOf(1);
            compare(labelOf(second[0]), "01:00");
            verify(second[0].visible);
            verify(!second[1].visible, "01:30 lies past 61 s");
        }

        function test_halfSecondTicksHaveNoLabel() {
            panel.pixelsPerSecond = 300;
            panel.previewTotalDuration = 61000;
            const ticks = ticksOf(0);
            compare(labelOf(ticks[1]), "");
            compare(labelOf(ticks[2]), "00:01");
        }

        function test_ticksPastTheEndAreHidden() {
            panel.pixelsPerSecond = 120;
            panel.previewTotalDuration = 61000;
            compare(ruler.minuteCount, 2);
            ruler.contentX = 60 * 120 - 500;
            const second = ticksOf(1);
            compare(second.length, 60);
            verify(second[1].visible);
            verify(!second[2].visible);
        }

        function test_tickItemsStayBounded() {
            panel.pixelsPerSecond = 120;
            panel.previewTotalDuration = 3600000;
            compare(ruler.minuteCount, 60);
            let most = 0;
            for (let x = 0; x < 60 * 7200 - 1000; x += 25000) {
                ruler.contentX = x;
                const alive = ruler.tickItemCount();
                most = Math.max(most, alive);
                // The minutes that meet the view widened by a minute's width either side.
                verify(alive <= 4 * 60, "at " + x + ": " + alive);
                const minute = Math.floor((x + 500) / 7200);
                compare(ruler.minuteRepeater.itemAt(minute).tickCount, 60);
            }
            ruler.contentX = 0;
            compare(ruler.minuteRepeater.itemAt(30).tickCount, 0);
            verify(most > 0);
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
