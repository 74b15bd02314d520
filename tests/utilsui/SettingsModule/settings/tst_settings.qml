import QtQuick
import QtTest
import KorvantaUtilsUI 1.0

// The settings window over the real settings store of a fresh settings file.
Item {
    id: top
    width: 200
    height: 100

    Component { id: settingsWindow; SettingsWindow { okuSettings: gOkuSettings } }
    Component { id: nullSettingsWindow; SettingsWindow { okuSettings: null } }

    SignalSpy { id: stored; target: gOkuSettings }

    TestCase {
        id: test
        name: "SettingsWindow"
        when: windowShown

        property var window: null

        function open(component) {
            window = (component || settingsWindow).createObject(null)
            window.showWindowCenter(null)
            verify(waitForRendering(window.contentItem))
            return window
        }
        function part(name) {
            const item = findChild(window.contentItem, name)
            verify(item !== null, name)
            return item
        }
        function combo(key) { return findChild(part(key + "Group"), "comboBox") }
        function field(key) { return part(key + "Field") }
        function events() { return gKorvantaInfoEvent.events() }

        function init() {
            gKorvantaInfoEvent.clear()
            stored.clear()
            stored.signalName = ""
        }
        function cleanup() {
            if (window)
                window.destroy()
            window = null
        }

        // Runs first (test functions run in name order), on the fresh file.
        function test_0_fresh_file_shows_the_defaults() {
            open()
            compare(part("autoZoomEffectsSwitch").checked, true)
            compare(part("hideDesktopIconsSwitch").checked, false)
            compare(part("hideTaskbarSwitch").checked, false)
            compare(combo("recordingQuality").currentText, "High")
            compare(combo("recordingCountdown").currentText, "2S")
            compare(combo("exportFormat").currentText, "MP4")
            compare(combo("exportResolution").currentText, "4K")
            compare(combo("exportFrameRate").currentText, "60FPS")
            compare(combo("exportQuality").currentText, "High")
            for (const key of ["outputDir", "exportedDir", "aiModelDir"]) {
                verify(field(key).text !== "", key)
                compare(field(key).text, gOkuSettings[key])
            }
            compare(gOkuSettings.exportedDir, gOkuSettings.outputDir + "/Exported")
            // Showing is not choosing: nothing reached the file or the events.
            compare(testHost.storedSetting("Record/recordingQuality"), undefined)
            compare(testHost.storedSetting("Export/exportResolution"), undefined)
            compare(events().length, 0)
            compare(window.width, 700 + 2 * 16)
            compare(window.height, 469 + 2 * 16)
        }

        function test_countdown_stores_the_seconds_data() {
            return [ { tag: "0S", index: 0 }, { tag: "10S", index: 10 }, { tag: "2S", index: 2 } ]
        }
        function test_countdown_stores_the_seconds(data) {
            open()
            combo("recordingCountdown").currentIndex = data.index
            compare(gOkuSettings.recordingCountdown, data.index)
            compare(Number(testHost.storedSetting("Record/recordingCountdown")), data.index)
            compare(combo("recordingCountdown").currentText, data.tag)
        }

        function test_building_the_recording_page_stores_and_sends_nothing() {
            gOkuSettings.recordingQuality = 3
            gOkuSettings.recordingCountdown = 7
            testHost.flushSettings()
            gKorvantaInfoEvent.clear()
            stored.signalName = "recordingQualityChanged"
            const before = testHost.readFile(testHost.settingsFile())
            open()
            compare(combo("recordingQuality").currentText, "Low")
            compare(combo("recordingCountdown").currentText, "7S")
            compare(stored.count, 0)
            compare(events().length, 0)
            compare(testHost.readFile(testHost.settingsFile()), before)
            verify(part("recordingPage").ready)
        }

        function test_usage_events_data() {
            return [
                { tag: "recording quality", key: "recordingQuality", index: 0, events: [
                    { kind: "info", window: "Setting", activity: "Result_ChangeQuality", attributes: { Quality: "Best" } },
                    { kind: "ex", window: "", activity: "Result_ChangeQuality_ixo", attributes: { e_quality_ixo: "Best" } } ] },
                { tag: "recording countdown", key: "recordingCountdown", index: 5, events: [
                    { kind: "info", window: "Setting", activity: "Result_ChangeCountdown", attributes: { Countdown: "5S" } },
                    { kind: "ex", window: "", activity: "Result_ChangeCountdown_ixo", attributes: { e_countdown_ixo: "5S" } } ] },
                { tag: "export resolution", key: "exportResolution", index: 3, events: [
                    { kind: "ex", window: "", activity: "Result_ChangeResolution_ixo", attributes: { e_resolution_ixo: "1080P" } } ] },
                { tag: "export frame rate", key: "exportFrameRate", index: 2, events: [
                    { kind: "ex", window: "", activity: "Result_ChangeFrame_ixo", attributes: { e_frame_ixo: "30FPS" } } ] },
                { tag: "export quality", key: "exportQuality", index: 3, events: [
                    { kind: "ex", window: "", activity: "Result_ChangeQuality_ixo", attributes: { e_quality_ixo: "Low" } } ] },
                { tag: "export format", key: "exportFormat", index: 0, events: [] }
            ]
        }
        function test_usage_events(data) {
            open()
            if (combo(data.key).currentIndex === data.index)
                combo(data.key).currentIndex = data.index === 0 ? 1 : 0
            gKorvantaInfoEvent.clear()
            combo(data.key).currentIndex = data.index
            compare(gOkuSettings[data.key], data.index)
            compare(events(), data.events)
        }

        function test_switches_store_and_send_nothing() {
            open()
            mouseClick(part("tab1"))
            const zoom = part("autoZoomEffectsSwitch")
            verify(zoom.visible)
            const was = gOkuSettings.autoZoomEffects
            mouseClick(zoom)
            compare(zoom.checked, !was)
            compare(gOkuSettings.autoZoomEffects, !was)
            compare(String(testHost.storedSetting("Record/autoZoomEffects")), String(!was))
            mouseClick(zoom)
            compare(gOkuSettings.autoZoomEffects, was)
            mouseClick(part("hideTaskbarSwitch"))
            compare(gOkuSettings.hideTaskbar, true)
            mouseClick(part("hideTaskbarSwitch"))
            compare(events().length, 0)
        }

        function test_folder_with_a_blank_is_stored_with_the_blank_data() {
            return [
                { tag: "as the dialog's address", name: "Recordings Of Mine", encode: false },
                { tag: "percent-encoded", name: "Takes Of Mine", encode: true }
            ]
        }
        function test_folder_with_a_blank_is_stored_with_the_blank(data) {
            open()
            const folder = testHost.tempPath(data.name)
            verify(testHost.makePath(folder))
            const url = data.encode ? "file://" + folder.replace(/ /g, "%20") : QmlHelper.pathToFileUrl(folder)
            field("outputDir").acceptFolder(url)
            compare(gOkuSettings.outputDir, folder)
            compare(testHost.storedSetting("Record/outputDir"), folder)
            compare(field("outputDir").text, folder)
            compare(events().length, 0)
        }

        function test_choosing_the_shown_folder_writes_nothing() {
            open()
            stored.signalName = "exportedDirChanged"
            const shown = field("exportedDir").text
            const before = testHost.readFile(testHost.settingsFile())
            field("exportedDir").acceptFolder(QmlHelper.pathToFileUrl(shown))
            compare(field("exportedDir").text, shown)
            compare(stored.count, 0)
            compare(testHost.storedSetting("Record/exportedDir"), undefined)
            compare(testHost.readFile(testHost.settingsFile()), before)
        }

        function test_a_change_by_another_process_shows_at_once() {
            open()
            gOkuSettings.recordingQuality = 1
            gOkuSettings.autoZoomEffects = true
            testHost.flushSettings()
            gKorvantaInfoEvent.clear()
            compare(testHost.run("korvanta_settingshelper", ["raw", "Record/recordingQuality", "2"]), 0)
            compare(testHost.run("korvanta_settingshelper", ["raw", "Record/autoZoomEffects", "false"]), 0)
            tryCompare(combo("recordingQuality"), "currentText", "Medium", 5000)
            tryCompare(part("autoZoomEffectsSwitch"), "checked", false, 5000)
            // Not the user's choice: no event, and the value is not written back.
            compare(events().length, 0)
            // The controls still follow and still store after that.
            combo("recordingQuality").currentIndex = 0
            compare(gOkuSettings.recordingQuality, 0)
            // This program's write lands first, as a user's choice would long before.
            testHost.flushSettings()
            compare(testHost.run("korvanta_settingshelper", ["raw", "Record/recordingQuality", "3"]), 0)
            tryCompare(combo("recordingQuality"), "currentText", "Low", 5000)
        }

        function test_the_tab_survives_closing() {
            open()
            mouseClick(part("tab2"))
            compare(part("tabBar").currentIndex, 2)
            tryCompare(part("indicator"), "x", 6 + 2 * (part("tabBar").tabWidth + 6), 1000)
            window.close()
            verify(!window.visible)
            window.showWindowCenter(null)
            compare(part("tabBar").currentIndex, 2)
            compare(part("pages").currentIndex, 2)
            verify(part("exportPage").visible)
            verify(!part("generalPage").visible)
        }

        function test_null_settings_show_empty_and_write_nothing() {
            const before = testHost.readFile(testHost.settingsFile())
            open(nullSettingsWindow)
            for (const key of ["outputDir", "exportedDir", "aiModelDir"])
                compare(field(key).text, "")
            for (const name of ["autoZoomEffectsSwitch", "hideDesktopIconsSwitch", "hideTaskbarSwitch"])
                compare(part(name).checked, false)
            for (const key of ["recordingQuality", "recordingCountdown", "exportFormat", "exportResolution",
                               "exportFrameRate", "exportQuality"])
                compare(combo(key).currentIndex, 0)
            mouseClick(part("autoZoomEffectsSwitch"))
            combo("recordingQuality").currentIndex = 2
            combo("exportQuality").currentIndex = 2
            field("outputDir").acceptFolder("file:///somewhere/else")
            compare(events().length, 0)
            compare(testHost.readFile(testHost.settingsFile()), before)
        }

        function test_close_button_hides() {
            open()
            const buttons = part("windowButtons")
            verify(buttons.visible)
            mouseClick(findChild(buttons, "closeButton"))
            verify(!window.visible)
        }
    }
}
