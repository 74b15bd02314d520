import QtQuick
import QtTest
import "qrc:/qml/InfoEvent/InfoEdit.js" as InfoEdit

// The editor's usage events: which forms go out, in which order, with what.
TestCase {
    name: "InfoEdit"

    function init() {
        usage.clear()
    }

    function call(index) {
        return usage.calls()[index]
    }

    function test_pairs_data() {
        return [
            { tag: "wallpaper", send: function() { InfoEdit.selectWallpaper() },
              plain: ["Edit_Background", "Select_Wallpaper", 2, {}, ""], extended: ["Select_Wallpaper_ixo", {}] },
            { tag: "padding", send: function() { InfoEdit.resultBackgroundPadding("12") },
              plain: ["Edit_Background", "Result_BackgroundPadding", 3, {"Padding": "12"}, ""],
              extended: ["Result_BackgroundPadding_ixo", {"e_padding_value_ixo": "12"}] },
            { tag: "cursor size", send: function() { InfoEdit.clickCursorSize("3") },
              plain: ["Edit_Cursor", "Click_CursorSize", 3, {"Size": "3"}, ""],
              extended: ["Result_CursorSize_ixo", {"e_size": "3"}] },
            { tag: "camera location", send: function() { InfoEdit.resultCameraLocation("Center", "Camera Edit") },
              plain: ["Edit_Camera", "Result_CameraLocation", 4, {"Location": "Center"}, "Camera Edit"],
              extended: ["Result_CameraLocation_ixo", {"e_camera_location": "Center"}] },
            { tag: "camera size without source", send: function() { InfoEdit.clickCameraSize("5") },
              plain: ["Edit_Camera", "Click_CameraSize", 3, {"Size": "5"}, ""],
              extended: ["Result_CameraSize_ixo", {"e_size": "5", "e_source": ""}] },
            { tag: "export succeeded", send: function() { InfoEdit.resultExport("Success", "12 S", "3.4 M") },
              plain: ["Export", "Result_Export", 3, {"Result": "Success", "Duration": "12 S", "Size": "3.4 M"}, ""],
              extended: ["Result_Export_ixo", {"e_result_ixo": "Success"}] },
            { tag: "export failed", send: function() { InfoEdit.resultExport("Failed", "", "") },
              plain: ["Export", "Result_Export", 3, {"Result": "Failed", "Duration": "", "Size": ""}, ""],
              extended: ["Result_Export_ixo", {"e_result_ixo": "Failed"}] },
            { tag: "export dialog", send: function() { InfoEdit.infoExport() },
              plain: ["Export", "Info_Export", 2, {}, ""], extended: ["Info_Export", {}] },
            { tag: "edit name", send: function() { InfoEdit.editName() },
              plain: ["Export", "Edit_Name", 2, {}, ""], extended: ["Click_EditName_ixo", {}] },
            { tag: "history", send: function() { InfoEdit.clickFile() },
              plain: ["Home", "Click_File", 4, {}, "Edit"], extended: ["Click_File_ixo", {"e_source": "Edit"}] },
            { tag: "track result", send: function() { InfoEdit.resultTrack("zoom", "Extend") },
              plain: ["Track", "Result_ZoomTrack", 3, {"Result": "Extend"}, ""],
              extended: ["Result_ZoomTrack_ixo", {"e_edittrack_ixo": "Extend"}] },
            { tag: "add camera element", send: function() { InfoEdit.clickAddTrack("camera") },
              plain: ["Track", "Click_AddCameraTrack", 2, {}, ""], extended: ["Click_AddCameraTrack_ixo", {}] },
            { tag: "failed open", send: function() { InfoEdit.infoFailedOpen() },
              plain: ["Error_OpenFile", "Info_FailedOpen", 2, {}, ""], extended: ["Info_FailedOpen_ixo", {}] },
        ]
    }

    function test_pairs(data) {
        data.send()
        compare(usage.calls().length, 2)
        const plain = call(0)
        const extended = call(1)
        compare(plain.form, "plain", "the plain form goes first")
        compare(plain.window, data.plain[0])
        compare(plain.activity, data.plain[1])
        compare(plain.arguments, data.plain[2])
        compare(plain.attributes, data.plain[3])
        compare(plain.source, data.plain[4])
        compare(extended.form, "extended")
        compare(extended.window, "")
        compare(extended.activity, data.extended[0])
        compare(extended.attributes, data.extended[1])
    }

    function test_plainOnly_data() {
        return [
            { tag: "colour tab", send: function() { InfoEdit.clickColor() }, activity: "Click_Color" },
            { tag: "language list", send: function() { InfoEdit.clickLanguage() }, activity: "Click_Language" },
            { tag: "cancel generation", send: function() { InfoEdit.clickCancelGenerate() }, activity: "Click_CancelGenerate" },
            { tag: "reset", send: function() { InfoEdit.clickRest("Speed") }, activity: "Click_Rest" },
        ]
    }

    function test_plainOnly(data) {
        data.send()
        compare(usage.calls().length, 1)
        compare(call(0).form, "plain")
        compare(call(0).activity, data.activity)
    }

    function test_unknownTracksSendNothing_data() {
        return [
            { tag: "result of another track", send: function() { InfoEdit.resultTrack("subtitle", "Move") } },
            { tag: "add to another track", send: function() { InfoEdit.clickAddTrack("subtitle") } },
            { tag: "add to the slice track", send: function() { InfoEdit.clickAddTrack("video") } },
        ]
    }

    function test_unknownTracksSendNothing(data) {
        data.send()
        compare(usage.calls().length, 0)
    }
}
