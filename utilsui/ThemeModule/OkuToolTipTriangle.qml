import QtQuick
import QtQuick.Templates as T
import KorvantaUtilsUI

// A tip with a pointer aimed at its item: below (or above) it, flipped to the other side when
// the window has no room, the pointer kept under the item's centre when the box is pushed
// sideways at a window edge. Callers' texts are shown as they are, never as markup.
T.ToolTip {
    id: control

    property int alignment: Qt.AlignBottom
    property int textHAlignment: Text.AlignLeft
    property int textVAlignment: Text.AlignVCenter
    property int maxWidth: 300
    property alias centerBackground: box
    property alias textColor: label.color
    property int triangleWidth: 10
    property int triangleHeight: 6
    property int horizontalOffset: 0
    property int verticalOffset: 0

    readonly property bool __sideways: alignment === Qt.AlignLeft || alignment === Qt.AlignRight
    readonly property bool __vertical: alignment === Qt.AlignTop || alignment === Qt.AlignBottom

    delay: 500
    timeout: -1
    font.pixelSize: OkuTheme.fontSizeMicro
    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: alignment === Qt.AlignBottom ? (parent ? parent.height : 0) + 4 : -implicitHeight - 4
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
                   + 2 * margins + (__sideways ? triangleHeight : 0)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
                    + (__vertical ? triangleWidth : 0) + 2 * margins
    margins: 2
    padding: 0
    leftPadding: 6
    rightPadding: 6
    topPadding: 0
    bottomPadding: 0
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    background: Item {
        Rectangle {
            id: box
            anchors.fill: parent
            anchors.leftMargin: control.alignment === Qt.AlignRight ? control.triangleWidth : 0
            anchors.topMargin: control.alignment === Qt.AlignBottom ? control.triangleHeight : 0
            anchors.rightMargin: control.alignment === Qt.AlignLeft ? control.triangleWidth : 0
            anchors.bottomMargin: control.alignment === Qt.AlignTop ? control.triangleHeight : 0
            color: OkuTheme.aideAltHight
            radius: 4
        }
        Canvas {
            id: pointer
            objectName: "pointer"
            width: (control.__sideways ? control.triangleHeight : control.triangleWidth) + 1
            height: (control.__sideways ? control.triangleWidth : control.triangleHeight) + 1
            x: (control.alignment === Qt.AlignLeft ? parent.width - width
                : control.alignment === Qt.AlignRight ? 0 : (parent.width - width) / 2)
               + control.horizontalOffset + control.margins
            y: (control.alignment === Qt.AlignTop ? parent.height - height
                : control.alignment === Qt.AlignBottom ? 0 : (parent.height - height) / 2)
               + control.verticalOffset
            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                ctx.fillStyle = box.color
                ctx.beginPath()
                if (control.alignment === Qt.AlignTop) {
                    ctx.moveTo(0, 0); ctx.lineTo(width, 0); ctx.lineTo(width / 2, height)
                } else if (control.alignment === Qt.AlignBottom) {
                    ctx.moveTo(0, height); ctx.lineTo(width, height); ctx.lineTo(width / 2, 0)
                } else {
                    return
                }
                ctx.closePath()
                ctx.fill()
            }
        }
    }

    contentItem: Item {
        implicitWidth: Math.min(control.maxWidth, label.implicitWidth)
        implicitHeight: label.implicitHeight
        OkuText {
            id: label
            anchors.fill: parent
            anchors.margins: control.margins
            padding: control.padding
            topPadding: 0
            bottomPadding: 0
            text: control.text
            font: control.font
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            opacity: enabled ? 1.0 : 0.2
            color: OkuTheme.tooltipTextColor
            horizontalAlignment: control.textHAlignment
            verticalAlignment: control.textVAlignment
            textFormat: Text.PlainText
        }
    }

    function windowSize() {
        const w = parent ? parent.Window.window : null
        return w ? Qt.size(w.width, w.height) : Qt.size(0, 0)
    }

    function updateTrianleDirection() {
        if (!parent)
            return
        const H = windowSize().height
        const cy = parent.mapToItem(null, 0, parent.height / 2).y
        const ph = parent.height
        if (alignment === Qt.AlignBottom && cy + height + ph / 2 > H)
            alignment = Qt.AlignTop
        if (alignment === Qt.AlignTop && cy - height - ph / 2 < 0)
            alignment = Qt.AlignBottom
    }

    function overflow(centre, size, limit) {
        if (centre + size / 2 > limit)
            return centre + size / 2 - limit
        if (centre - size / 2 < 0)
            return centre - size / 2
        return 0
    }

    function updateHorizontalOffset() {
        if (!parent || __sideways)
            return
        const cx = parent.mapToItem(null, parent.width / 2, 0).x
        horizontalOffset = overflow(cx, width, windowSize().width) - leftMargin
    }

    function updateVerticalOffset() {
        if (!parent || __vertical)
            return
        const cy = parent.mapToItem(null, 0, parent.height / 2).y
        verticalOffset = overflow(cy, height, windowSize().height) - topMargin
    }

    onVisibleChanged: {
        if (visible) {
            updateTrianleDirection()
            updateHorizontalOffset()
            updateVerticalOffset()
        }
        pointer.requestPaint()
    }
}
