import QtQuick
import Qt5Compat.GraphicalEffects

// A panel showing a blurred copy of another item under a dark tint.
Rectangle {
    id: panel

    property real blurRadius: 32
    property real blurSamples: 16
    property alias sourceItem: capture.sourceItem
    property bool cached: true
    color: Qt.rgba(0, 0, 0, 0.6)

    ShaderEffectSource {
        id: capture
        anchors.fill: parent
        sourceRect: Qt.rect(panel.x, panel.y, panel.width, panel.height)
        live: !panel.cached
        visible: false
    }
    FastBlur {
        anchors.fill: parent
        source: capture
        // The kit's blur strength runs from 0 to 1 with a kernel bound of at most 32 samples.
        radius: (panel.blurRadius / 64) * Math.floor(Math.min(panel.blurSamples, 32))
        visible: panel.sourceItem !== null
    }
    Rectangle {
        anchors.fill: parent
        color: panel.color
        opacity: panel.color.a
        radius: panel.radius
    }
}
