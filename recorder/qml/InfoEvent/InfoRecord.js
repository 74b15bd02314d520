// The recorder's usage events: one function per user action, each sending the plain event
// and, where there is one, its second form (empty window, "_ixo" activity and keys) through
// gKorvantaInfoEvent. No state; errors are left to the callers.

// Passes on only the arguments given: the receiver fills in the rest.
function send(window, activity, attributes, source) {
    if (attributes === undefined)
        gKorvantaInfoEvent.sendInfo(window, activity)
    else if (source === undefined)
        gKorvantaInfoEvent.sendInfo(window, activity, attributes)
    else
        gKorvantaInfoEvent.sendInfo(window, activity, attributes, source)
}

function sendEx(activity, attributes) {
    gKorvantaInfoEvent.sendInfoEx("", activity, attributes)
}

function resultText(result) {
    return result === "Delete" ? "Success" : "Failed"
}

// "" for a missing, empty, 0 or false value.
function exValue(attrs, key) {
    if (!attrs)
        return ""
    const value = attrs[key]
    return value ? value : ""
}

function infoDevice(deviceInfo) {
    send("Launch", "Info_Device", deviceInfo)
}

function infoScreen(screenInfo) {
    send("Launch", "Info_Screen", screenInfo)
}

function infoMicrophone(micInfo) {
    send("Launch", "Info_Microphone", micInfo)
}

function infoCamera(cameraInfo) {
    send("Launch", "Info_Camera", cameraInfo)
}

function home(activity, source) {
    if (source === undefined)
        send("Home", activity)
    else
        send("Home", activity, {}, source)
}

function selectRecordMode(type) {
    const activities = { "Display": "Click_Display", "Custom": "Click_Custome", "Window": "Click_Window" }
    send("Home", activities[type] !== undefined ? activities[type] : "Click_Display")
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

function startRecording(source, attrs) {
    send("Recoding_Screen", "Start_Recording", attrs ? attrs : {}, source)
    sendEx("Start_Recording_ixo", {
        "e_recordmode_ixo": source,
        "e_screen_size_ixo": exValue(attrs, "RecordSize"),
        "e_quality_ixo": exValue(attrs, "Quality"),
        "e_video_frame_ixo": exValue(attrs, "VideoFrame"),
        "e_microphone_ixo": exValue(attrs, "Micophone"),
        "e_camera_ixo": exValue(attrs, "Camera"),
        "e_systemaudio": exValue(attrs, "SystemAudio"),
        "e_countdown_ixo": exValue(attrs, "Countdown"),
        "e_recordcontent_ixo": exValue(attrs, "RecordContent"),
        "e_desktopsettings": exValue(attrs, "DesktopSetting")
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

function recordCustom(activity, attrMap) {
    send("Record_Custom", activity, attrMap ? attrMap : {})
}

function resultCustomRatio(aspectRatio) {
    send("Record_Custom", "Result_AspectRatio", { "AspectRatio": aspectRatio })
    sendEx("Result_CustomRatio_ixo", { "e_AspectRatio_ixo": aspectRatio })
}

function recordWindow(activity, attrMap) {
    send("Record_Window", activity, attrMap ? attrMap : {})
}

function recording(activity, source) {
    if (source === undefined)
        send("Recording", activity)
    else
        send("Recording", activity, {}, source)
    sendEx(activity + "_ixo", {})
}

function resultDeleteRecording(result) {
    send("Recording", "Result_DeleteRecording", { "Result": result })
    sendEx("Result_DeleteRecording_ixo", { "e_result_ixo": resultText(result) })
}

function resultReRecording(result) {
    send("Recording", "Result_ReRecording", { "Result": result })
    sendEx("Result_ReRecording_ixo", { "e_result_ixo": resultText(result) })
}

function infoDiskFull(source) {
    send("Recording", "Info_DiskFull")
    sendEx("Info_DiskFull_ixo", source ? { "e_source": source } : {})
}

function clickSet() {
    send("Setting", "Click_Set")
    sendEx("Click_Set_ixo", {})
}
