.pragma library

// The attributes of the start-recording usage event, from what is about to be recorded:
//   source, pixRect, quality (setting 0..3), fps, microphoneCount, microphoneEnabled,
//   cameras (records with deviceId and isBuiltin), cameraId, systemAudioEnabled, appMode,
//   selectedApps (display names), countdown, windowName, hideIcons, hideTaskbar.
function build(p) {
    const qualities = ["Best", "High", "Medium", "Low"]
    let camera = "None"
    if (p.cameras.length > 0) {
        camera = "Off"
        if (p.cameraId !== "") {
            const chosen = p.cameras.find(c => c.deviceId === p.cameraId)
            camera = chosen && chosen.isBuiltin ? "Inner" : "External"
        }
    }
    let systemAudio = "Off"
    if (p.systemAudioEnabled)
        systemAudio = p.appMode ? (p.selectedApps.length > 0 ? p.selectedApps.join(",") : "Off") : "All"
    const desktop = []
    if (p.hideIcons)
        desktop.push("Hide icon")
    if (p.hideTaskbar)
        desktop.push("Hide taskbar")
    return {
        "SecordMode": p.source,
        "RecordSize": Math.round(p.pixRect.width) + "*" + Math.round(p.pixRect.height),
        "Quality": qualities[p.quality] !== undefined ? qualities[p.quality] : "Best",
        "VideoFrame": p.fps,
        "Micophone": p.microphoneCount === 0 ? "None" : (p.microphoneEnabled ? "On" : "Off"),
        "Camera": camera,
        "SystemAudio": systemAudio,
        "Countdown": p.countdown,
        "RecordContent": p.source === "Window" ? p.windowName : "",
        "DesktopSetting": desktop.join(",")
    }
}
