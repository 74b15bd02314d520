// The recorder's usage events: one function per user action, each sending the plain event and,
// where there is one, its second form. The usage-event object sends nothing anywhere.

function events() {
    return gKorvantaInfoEvent
}

function send(window, activity, attributes, source) {
    events().sendInfo(window, activity, attributes || {}, source || "")
}

function sendEx(activity, attributes) {
    events().sendInfoEx("", activity, attributes || {}, "")
}

function infoDevice(deviceInfo) { send("Launch", "Info_Device", deviceInfo) }
function infoScreen(screenInfo) { send("Launch", "Info_Screen", screenInfo) }
function infoMicrophone(micInfo) { send("Launch", "Info_Microphone", micInfo) }
function infoCamera(cameraInfo) { send("Launch", "Info_Camera", cameraInfo) }

function home(activity, source) { send("Home", activity, {}, source) }

function selectRecordMode(type) {
    const activities = { "Display": "Click_Display", "Custom": "Click_Custome", "Window": "Click_Window" }
    send("Home", activities[type] || "Click_Display")
    sendEx("Select_RecordMode_ixo", { "e_recordmode_ixo": type })
}

function clickFile() {
    send("Home", "Click_File", {}, "Home")
    sendEx("Click_File_ixo", { "e_source": "Home" })
}

function clickStart(source) {
    send("Recoding_Screen", "Click_Start", {}, source)
    sendEx("Star_Recording_ixo", { "e_recordmode_ixo": source })
}

// Missing, empty, 0 and false travel as the empty text in the second form.
function exValue(value) {
    return value === undefined || value === null || value === "" || value === 0 || value === false ? "" : value
}

function startRecording(source, attrs) {
    const a = attrs || {}
    send("Recoding_Screen", "Start_Recording", a, source)
    sendEx("Start_Recording_ixo", {
        "e_recordmode_ixo": exValue(source),
        "e_screen_size_ixo": exValue(a["RecordSize"]),
        "e_quality_ixo": exValue(a["Quality"]),
        "e_video_frame_ixo": exValue(a["VideoFrame"]),
        "e_microphone_ixo": exValue(a["Micophone"]),
        "e_camera_ixo": exValue(a["Camera"]),
        "e_systemaudio": exValue(a["SystemAudio"]),
        "e_countdown_ixo": exValue(a["Countdown"]),
        "e_recordcontent_ixo": exValue(a["RecordContent"]),
        "e_desktopsettings": exValue(a["DesktopSetting"])
    })
}

function exitRecording(source) {
    send("Recoding_Screen", "Click_CancelRecording", {}, source)
    sendEx("Exit_Recording_ixo", {})
}

function cancelRecording(source) {
    send("Recoding_Screen", "Click_CancelRecord", {}, source)
    sendEx("Cancel_Recording_ixo", {})
}

function recordCustom(activity, attrMap) { send("Record_Custom", activity, attrMap) }

function resultCustomRatio(aspectRatio) {
    send("Record_Custom", "Result_AspectRatio", { "AspectRatio": aspectRatio })
    sendEx("Result_CustomRatio_ixo", { "e_AspectRatio_ixo": aspectRatio })
}

function recordWindow(activity, attrMap) { send("Record_Window", activity, attrMap) }

function recording(activity, source) {
    send("Recording", activity, {}, source)
    sendEx(activity + "_ixo", {})
}

function resultDeleteRecording(result) {
    send("Recording", "Result_DeleteRecording", { "Result": result })
    sendEx("Result_DeleteRecording_ixo", { "e_result_ixo": result === "Delete" ? "Success" : "Failed" })
}

function resultReRecording(result) {
    send("Recording", "Result_ReRecording", { "Result": result })
    sendEx("Result_ReRecording_ixo", { "e_result_ixo": result === "Delete" ? "Success" : "Failed" })
}

function infoDiskFull(source) {
    send("Recording", "Info_DiskFull")
    sendEx("Info_DiskFull_ixo", source ? { "e_source": source } : {})
}

function clickSet() {
    send("Setting", "Click_Set")
    sendEx("Click_Set_ixo", {})
}
