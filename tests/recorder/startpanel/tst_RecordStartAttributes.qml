import QtQuick
import QtTest
import "qrc:/qml/RecordStartAttributes.js" as RecordStartAttributes

// The start event's attributes from what is about to be recorded.
TestCase {
    name: "RecordStartAttributes"

    function params(overrides) {
        const p = {
            source: "Display", pixRect: Qt.rect(0, 0, 2880, 1800), quality: 1, fps: 60,
            microphoneCount: 1, microphoneEnabled: true, cameras: [{ deviceId: "cam", isBuiltin: false }],
            cameraId: "", systemAudioEnabled: true, appMode: false, selectedApps: [], countdown: 3,
            windowName: "", hideIcons: false, hideTaskbar: false
        }
        for (const key in overrides)
            p[key] = overrides[key]
        return p
    }

    function test_wholeDisplay() {
        const a = RecordStartAttributes.build(params({}))
        compare(a["RecordSize"], "2880*1800")
        compare(a["VideoFrame"], 60)
        compare(a["Camera"], "Off")
        compare(a["Micophone"], "On")
        compare(a["SystemAudio"], "All")
        compare(a["SecordMode"], "Display")
        compare(a["Quality"], "High")
        compare(a["Countdown"], 3)
        compare(a["RecordContent"], "")
        compare(a["DesktopSetting"], "")
    }

    function test_values_data() {
        return [
            { tag: "no camera at all", o: { cameras: [] }, key: "Camera", value: "None" },
            { tag: "external camera", o: { cameraId: "cam" }, key: "Camera", value: "External" },
            { tag: "built-in camera", o: { cameras: [{ deviceId: "in", isBuiltin: true }], cameraId: "in" },
              key: "Camera", value: "Inner" },
            { tag: "no microphone", o: { microphoneCount: 0 }, key: "Micophone", value: "None" },
            { tag: "microphone off", o: { microphoneEnabled: false }, key: "Micophone", value: "Off" },
            { tag: "system sound off", o: { systemAudioEnabled: false }, key: "SystemAudio", value: "Off" },
            { tag: "apps", o: { appMode: true, selectedApps: ["paplay", "Firefox"] }, key: "SystemAudio",
              value: "paplay,Firefox" },
            { tag: "app mode without apps", o: { appMode: true }, key: "SystemAudio", value: "Off" },
            { tag: "best", o: { quality: 0 }, key: "Quality", value: "Best" },
            { tag: "low", o: { quality: 3 }, key: "Quality", value: "Low" },
            { tag: "out of range", o: { quality: 7 }, key: "Quality", value: "Best" },
            { tag: "window content", o: { source: "Window", windowName: "xterm" }, key: "RecordContent",
              value: "xterm" },
            { tag: "name outside window mode", o: { windowName: "xterm" }, key: "RecordContent", value: "" },
            { tag: "both hidden", o: { hideIcons: true, hideTaskbar: true }, key: "DesktopSetting",
              value: "Hide icon,Hide taskbar" },
            { tag: "taskbar hidden", o: { hideTaskbar: true }, key: "DesktopSetting", value: "Hide taskbar" },
        ]
    }

    function test_values(data) {
        compare(RecordStartAttributes.build(params(data.o))[data.key], data.value)
    }
}
