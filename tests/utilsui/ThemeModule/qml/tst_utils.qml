import QtQuick
import QtTest
import KorvantaUtilsUI 1.0

// The utility singleton's formatting, path and rectangle functions.
Item {
    TestCase {
        name: "Utils"

        function test_durations_data() {
            return [
                { tag: "under a minute", ms: 59999, showHour: false, text: "00:59" },
                { tag: "one hour", ms: 3600000, showHour: false, text: "01:00:00" },
                { tag: "zero with hours", ms: 0, showHour: true, text: "00:00:00" },
                { tag: "hundred hours", ms: 360000000, showHour: false, text: "100:00:00" }
            ]
        }

        function test_durations(data) {
            compare(OkuUtilsFunc.msToHourString(data.ms, data.showHour), data.text)
        }

        function test_bytes_data() {
            return [
                { tag: "zero", bytes: 0, text: "0 B" },
                { tag: "kilobytes", bytes: 1536, text: "1.5 KB" },
                { tag: "boundary", bytes: 1048575, text: "1024 KB" },
                { tag: "gigabytes", bytes: 3221225472, text: "3 GB" },
                { tag: "negative", bytes: -5, text: "0 B" },
                { tag: "not a number", bytes: NaN, text: "0 B" },
                { tag: "text", bytes: "abc", text: "0 B" }
            ]
        }

        function test_bytes(data) {
            compare(OkuUtilsFunc.formatBytes(data.bytes), data.text)
        }

        function test_paths_data() {
            return [
                { tag: "local file URL", fn: "transLocalPath", input: "file:///tmp/a b.png", output: "/tmp/a b.png" },
                { tag: "qrc kept", fn: "transLocalPath", input: "qrc:/KorvantaUtilsUI/images/error.png", output: "qrc:/KorvantaUtilsUI/images/error.png" },
                { tag: "absolute path", fn: "transResPath", input: "/Users/me/a b.png", output: "file:///Users%2Fme%2Fa%20b.png" },
                { tag: "empty", fn: "transResPath", input: "", output: "" },
                { tag: "web address", fn: "transResPath", input: "https://example.org/a", output: "https://example.org/a" },
                { tag: "file URL kept", fn: "transResPath", input: "file:///tmp/x", output: "file:///tmp/x" }
            ]
        }

        function test_paths(data) {
            compare(OkuUtilsFunc[data.fn](data.input), data.output)
        }

        function test_lists() {
            compare(OkuUtilsFunc.getFileBgImageSuffix(), "(*.jpg *.png *.jpeg *.bmp *.webp)")
            compare(OkuUtilsFunc.getExportFormatList(), ["MP4"])
            compare(OkuUtilsFunc.getExportFrameRateList().length, 7)
        }

        function test_rectangles() {
            const n = OkuUtilsFunc.normalizedRect(Qt.rect(10, 10, -4, -6))
            compare([n.x, n.y, n.width, n.height], [6, 4, 4, 6])
            verify(OkuUtilsFunc.rectContainsRect(Qt.rect(0, 0, 10, 10), Qt.rect(0, 0, 10, 10)))
            verify(!OkuUtilsFunc.isPointInRect(Qt.point(11, 0), Qt.rect(0, 0, 10, 10)))
            compare(OkuUtilsFunc.getRectCenterPoint(Qt.rect(0, 0, 10, 20)), Qt.point(5, 10))
        }

        function test_dock_height_without_bridge() {
            compare(OkuUtilsFunc.getDockHeight(), 12)
            compare(OkuUtilsFunc.getDockHeight(0), 0)
        }
    }
}
