// The editor's usage events: one function per reported user action. Each sends the plain form
// first and then, unless the table says otherwise, the extended form.

function plain(windowName, activity, attributes, source) {
    if (typeof gKorvantaInfoEvent === "undefined" || !gKorvantaInfoEvent)
        return
    if (source !== undefined)
        gKorvantaInfoEvent.sendInfo(windowName, activity, attributes || {}, source)
    else if (attributes !== undefined)
        gKorvantaInfoEvent.sendInfo(windowName, activity, attributes)
    else
        gKorvantaInfoEvent.sendInfo(windowName, activity)
}

function extended(activity, attributes) {
    if (typeof gKorvantaInfoEvent === "undefined" || !gKorvantaInfoEvent)
        return
    gKorvantaInfoEvent.sendInfoEx("", activity, attributes || {})
}

// Plain activity plus the extended form with the "_ixo" suffix.
function pair(windowName, activity, attributes, source, extendedAttributes) {
    plain(windowName, activity, attributes, source)
    extended(activity + "_ixo", extendedAttributes)
}

function selectWallpaper() { pair("Edit_Background", "Select_Wallpaper") }
function clickColor() { plain("Edit_Background", "Click_Color") }
function selectColor() { pair("Edit_Background", "Select_Color") }
function clickBackgroundCustom() { plain("Edit_Background", "Click_BackgroundCustom") }
function clickUploadPhoto() { pair("Edit_Background", "Click_UploadPhoto") }
function resultUploadPhoto(resolution) {
    pair("Edit_Background", "Result_BackgroundCustom", {"Resolution": resolution})
}
function resultBackgroundPadding(padding) {
    pair("Edit_Background", "Result_BackgroundPadding", {"Padding": padding}, undefined,
         {"e_padding_value_ixo": padding})
}
function resultBackgroundCorner(roundedCorners) {
    pair("Edit_Background", "Result_BackgroundCorner", {"Rounded corners": roundedCorners}, undefined,
         {"e_roundedcorner_value_ixo": roundedCorners})
}
function clickAnimationEdit() { pair("Edit_Animation", "Click_AnimationEdit") }
function resultScreenAnimation(style) {
    pair("Edit_Animation", "Result_ScreenAnimation", {"Screen": style}, undefined,
         {"e_screeen_animation": style})
}
function resultCursorAnimation(style) {
    pair("Edit_Animation", "Result_CursorAnimation", {"Cursor": style}, undefined,
         {"e_cursor_animation": style})
}
function clickHideCursor() { pair("Edit_Cursor", "Click_HideCursor") }
function clickCursorSize(size) {
    plain("Edit_Cursor", "Click_CursorSize", {"Size": size})
    extended("Result_CursorSize_ixo", {"e_size": size})
}
function selectCursorStyle() { pair("Edit_Cursor", "Select_CursorStyle") }
function clickMicrophoneMute() { pair("Edit_Audio", "Click_MicrophoneMute") }
function clickAudioEdit() { pair("Edit_Audio", "Click_AudioEdit") }
function clickSystemMute() { pair("Edit_Audio", "Click_SystemMute") }
function clickHideCamera() { pair("Edit_Camera", "Click_HideCamera") }

function resultCameraLocation(location, source) {
    pair("Edit_Camera", "Result_CameraLocation", {"Location": location}, source,
         {"e_camera_location": location})
}
function clickCustomCamera(source) { pair("Edit_Camera", "Click_CustomCamera", {}, source) }
function clickCameraSize(size, source) {
    plain("Edit_Camera", "Click_CameraSize", {"Size": size}, source)
    extended("Result_CameraSize_ixo", {"e_size": size, "e_source": source === undefined ? "" : source})
}
function clickCameraCorners(roundedCorners, source) {
    plain("Edit_Camera", "Click_CameraCorners", {"Rounded corners": roundedCorners}, source)
    extended("Result_CameraCorners_ixo", {"e_roundedcorner_value_ixo": roundedCorners,
                                          "e_source": source === undefined ? "" : source})
}
function clickCameraMirror() { pair("Edit_Camera", "Click_CameraMirror") }
function editName() {
    plain("Export", "Edit_Name")
    extended("Click_EditName_ixo")
}
function resultChangeResolution(resolution) {
    pair("Export", "Result_ChangeResolution", {"Resolution": resolution}, undefined,
         {"e_resolution_ixo": resolution})
}
function resultChangeFrame(frame) {
    pair("Export", "Result_ChangeFrame", {"Frame": frame}, undefined, {"e_frame_ixo": frame})
}
function resultChangeQuality(quality) {
    pair("Export", "Result_ChangeQuality", {"Quality": quality}, undefined, {"e_quality_ixo": quality})
}
function clickExportVideo() { pair("Export", "Click_ExportVideo") }
function infoExport() {
    plain("Export", "Info_Export")
    extended("Info_Export")
}
function clickCancelExport() { pair("Export", "Click_CancelExport") }
function resultExport(result, duration, size) {
    pair("Export", "Result_Export", {"Result": result, "Duration": duration, "Size": size}, undefined,
         {"e_result_ixo": result})
}
function clickExportFile() { pair("Export", "Click_ExportFile") }
function clickExportRetry() { pair("Export", "Click_ExportRetry") }
function clickCaption() { pair("Edit_Caption", "Click_Caption") }
function clickLanguage() { plain("Edit_Caption", "Click_Language") }
function selectLanguage(language) {
    pair("Edit_Caption", "Select_Language", {"Language": language}, undefined,
         {"e_language_ixo": language})
}
function selectModel(model) {
    pair("Edit_Caption", "Select_Model", {"Model": model}, undefined, {"e_model_ixo": model})
}
function clickGenerate() { pair("Edit_Caption", "Click_Generate") }
function resultDownloadModel(result) {
    pair("Edit_Caption", "Result_DownloadModel", {"Result": result}, undefined, {"e_result_ixo": result})
}
function resultCaptionGenerate(result) {
    pair("Edit_Caption", "Result_CaptionGenerate", {"Result": result}, undefined,
         {"e_result_ixo": result})
}
function clickRetryModel() { pair("Edit_Caption", "Click_RetryModel") }
function clickCancelGenerate() { plain("Edit_Caption", "Click_CancelGenerate") }
function clickRetryGenerate() { pair("Edit_Caption", "Click_RetryGenerate") }
function clickCaptionSwitch() { pair("Edit_Caption", "Click_CaptionSwitch") }
function clickCaptionSize(size) {
    pair("Edit_Caption", "Click_CaptionSize", {"Size": size}, undefined, {"e_size": size})
}
function clickCaptionLocation() { pair("Edit_Caption", "Click_CaptionLocation") }
function clickEditCaption() { pair("Edit_Caption", "Click_EditCaption") }
function clickCaptionText() { pair("Edit_Caption", "Click_CaptionText") }
function clickExportGenerate() { pair("Edit_Caption", "Click_ExportGenerate") }
function clickTimeTrack() { pair("Track", "Click_TimeTrack") }
function clickZoomTrack() { pair("Track", "Click_ZoomTrack") }
function clickCameraTrack() { pair("Track", "Click_CameraTrack") }
function clickReturn(source) { pair("Track", "Click_Return", {}, source, {"e_source": source}) }
function resultVideoSpeed(speed) {
    pair("Track", "Result_VideoSpeed", {"Speed": speed}, undefined, {"e_video_speed_ixo": speed})
}
function clickApplyAll(source) { pair("Track", "Click_ApplyAll", {}, source, {"e_source": source}) }
function clickDeleteExcerpt(source) {
    pair("Track", "Click_DeleteExcerpt", {}, source, {"e_source": source})
}
function clickRest(source) { plain("Track", "Click_Rest", {}, source) }

var resultTrackActivities = {"video": "Result_TimeTrack", "zoom": "Result_ZoomTrack",
                             "camera": "Result_CameraTrack"}
var addTrackActivities = {"zoom": "Click_AddZoomTrack", "camera": "Click_AddCameraTrack"}

function resultTrack(trackId, result) {
    if (!resultTrackActivities.hasOwnProperty(trackId))
        return
    pair("Track", resultTrackActivities[trackId], {"Result": result}, undefined,
         {"e_edittrack_ixo": result})
}
function clickAddTrack(trackId) {
    if (!addTrackActivities.hasOwnProperty(trackId))
        return
    pair("Track", addTrackActivities[trackId])
}
function clickZoomSwitch() { pair("Track", "Click_ZoomSwitch") }
function resultZoomLevel(scalingLevel) {
    pair("Track", "Result_ZoomLevel", {"Scaling Level": scalingLevel}, undefined,
         {"e_zoomlevel_ixo": scalingLevel})
}
function clickCutTimeTrack() { pair("Track", "Click_CutTimeTrack") }
function clickFile() { pair("Home", "Click_File", {}, "Edit", {"e_source": "Edit"}) }
function infoFailedOpen() { pair("Error_OpenFile", "Info_FailedOpen") }
