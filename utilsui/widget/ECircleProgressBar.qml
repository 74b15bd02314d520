import QtQuick

// A progress ring: a background circle and an arc growing clockwise from the top, repainted
// by a poll every 500 ms when the progress has changed.
Item {
    id: root

    property real progress: 0
    property string bgColor: "#3f4553"
    property string barColor: "#FFC99DFF"

    Canvas {
        id: progressCanvas
        anchors.fill: parent

        property real progress: 0

        onPaint: {
            const ctx = getContext("2d")
            const cx = width / 2, cy = height / 2, r = width / 2 - 2
            ctx.clearRect(0, 0, width, height)
            ctx.lineWidth = 3
            ctx.strokeStyle = root.bgColor
            ctx.beginPath()
            ctx.arc(cx, cy, r, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = root.barColor
            ctx.beginPath()
            ctx.lineCap = "round"
            if (root.progress > 0) {
                if (root.progress >= 1)
                    ctx.arc(cx, cy, r, 0, 2 * Math.PI)
                else
                    ctx.arc(cx, cy, r, 1.5 * Math.PI, Math.PI * (2 * root.progress - 0.5), false)
            }
            ctx.stroke()
        }

        Timer {
            interval: 500
            running: true
            repeat: true
            onTriggered: {
                if (progressCanvas.progress !== root.progress) {
                    progressCanvas.progress = root.progress
                    progressCanvas.requestPaint()
                }
            }
        }
    }
}
