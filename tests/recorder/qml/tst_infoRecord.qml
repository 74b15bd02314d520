import QtQuick
import QtTest
import "qrc:/qml/InfoEvent/InfoRecord.js" as InfoRecord

// The usage-event script: activities, attributes and the second form of each event.
TestCase {
    name: "InfoRecord"

    function init() {
        usageEvents.clear()
    }

    function events() {
        return usageEvents.events
    }

    function test_selectRecordModeNames() {
        const cases = [["Display", "Click_Display"], ["Custom", "Click_Custome"], ["Window", "Click_Window"],
                       ["Other", "Click_Display"]]
        for (const c of cases) {
            usageEvents.clear()
            InfoRecord.selectRecordMode(c[0])
            compare(events().length, 2, c[0])
            compare(events()[0].window, "Home")
            compare(events()[0].activity, c[1])
            compare(events()[1].kind, "ex")
            compare(events()[1].window, "")
            compare(events()[1].activity, "Select_RecordMode_ixo")
            compare(events()[1].attributes.e_recordmode_ixo, c[0])
        }
    }

    function test_resultsOfTheQuestions() {
        const cases = [[InfoRecord.resultDeleteRecording, "Result_DeleteRecording", "Delete", "Success"],
                       [InfoRecord.resultDeleteRecording, "Result_DeleteRecording", "Cancel", "Failed"],
                       [InfoRecord.resultReRecording, "Result_ReRecording", "Delete", "Success"],
                       [InfoRecord.resultReRecording, "Result_ReRecording", "Cancel", "Failed"]]
        for (const c of cases) {
            usageEvents.clear()
            c[0](c[2])
            compare(events()[0].window, "Recording")
            compare(events()[0].activity, c[1])
            compare(events()[0].attributes.Result, c[2])
            compare(events()[1].activity, c[1] + "_ixo")
            compare(events()[1].attributes.e_result_ixo, c[3])
        }
    }

    function test_startEventSecondFormEmptiesMissingAndFalseValues() {
        InfoRecord.startRecording("Display", {
            "SecordMode": "Display", "RecordSize": "2880*1800", "Quality": "High", "VideoFrame": 60,
            "Micophone": "On", "Camera": "Off", "SystemAudio": "All", "Countdown": 0,
            "RecordContent": "", "DesktopSetting": false
        })
        compare(events().length, 2)
        compare(events()[0].window, "Recoding_Screen")
        compare(events()[0].activity, "Start_Recording")
        compare(events()[0].source, "Display")
        compare(events()[0].attributes.RecordSize, "2880*1800")
        const ex = events()[1].attributes
        compare(events()[1].activity, "Start_Recording_ixo")
        compare(ex.e_recordmode_ixo, "Display")
        compare(ex.e_screen_size_ixo, "2880*1800")
        compare(ex.e_quality_ixo, "High")
        compare(ex.e_video_frame_ixo, 60)
        compare(ex.e_microphone_ixo, "On")
        compare(ex.e_camera_ixo, "Off")
        compare(ex.e_systemaudio, "All")
        compare(ex.e_countdown_ixo, "")
        compare(ex.e_recordcontent_ixo, "")
        compare(ex.e_desktopsettings, "")

        usageEvents.clear()
        InfoRecord.startRecording("Custom")
        compare(Object.keys(events()[0].attributes).length, 0)
        compare(events()[1].attributes.e_screen_size_ixo, "")
    }

    function test_recordingAndDiskFull() {
        InfoRecord.recording("Click_StopRecording", "Window")
        compare(events()[0].window, "Recording")
        compare(events()[0].activity, "Click_StopRecording")
        compare(events()[0].source, "Window")
        compare(events()[1].activity, "Click_StopRecording_ixo")
        usageEvents.clear()
        InfoRecord.infoDiskFull("Recording")
        compare(events()[1].attributes.e_source, "Recording")
        usageEvents.clear()
        InfoRecord.infoDiskFull()
        compare(Object.keys(events()[1].attributes).length, 0)
    }

    function test_startAndCancelEvents() {
        InfoRecord.clickStart("Custom")
        InfoRecord.exitRecording("Custom")
        InfoRecord.cancelRecording("Window")
        const activities = events().map(e => e.activity)
        compare(activities, ["Click_Start", "Star_Recording_ixo", "Click_CancelRecording", "Exit_Recording_ixo",
                             "Click_CancelRecord", "Cancel_Recording_ixo"])
        compare(events()[0].source, "Custom")
        compare(events()[1].attributes.e_recordmode_ixo, "Custom")
    }
}
