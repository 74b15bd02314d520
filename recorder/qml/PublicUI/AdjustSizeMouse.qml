import QtQuick
import KorvantaUtilsUI

// The mouse area of one resize handle: dragging it moves the given edges of target (anything
// with x, y, width and height), keeping aspectRatio when it is above 0. The pointer is followed
// in global coordinates, so a target that moves under the handle does not disturb the drag.
MouseArea {
    id: root

    property int edges: Qt.TopEdge
    property bool resizing: false
    property point startGlobalPoint
    property rect startRect
    property bool customAdjust: false
    property var target: null
    property real aspectRatio: -1

    signal adjustSized(var edges, var newRect)

    acceptedButtons: Qt.LeftButton
    hoverEnabled: true
    cursorShape: !enabled ? Qt.ArrowCursor : cursorFor(edges)

    function cursorFor(e) {
        const left = e & Qt.LeftEdge, right = e & Qt.RightEdge, top = e & Qt.TopEdge, bottom = e & Qt.BottomEdge
        if ((left && top) || (right && bottom))
            return Qt.SizeFDiagCursor
        if ((right && top) || (left && bottom))
            return Qt.SizeBDiagCursor
        if (left || right)
            return Qt.SizeHorCursor
        return Qt.SizeVerCursor
    }

    // Width leads and height follows; the edge opposite the dragged one stays, and a pair of
    // free edges keeps the rectangle centred.
    function aspectCorrected(r, e, a) {
        let c = { x: r.x, y: r.y, width: r.width, height: r.height }
        if (e & (Qt.LeftEdge | Qt.RightEdge)) {
            const height = c.width / a
            const d = c.height - height
            c.height = height
            if (e & Qt.TopEdge)
                c.y += d
            else if (!(e & Qt.BottomEdge) && Math.abs(d) >= 1)
                c.y += d / 2
        }
        if (e & (Qt.TopEdge | Qt.BottomEdge)) {
            const width = c.height * a
            const d = c.width - width
            c.width = width
            if (e & Qt.LeftEdge)
                c.x += d
            else if (!(e & Qt.RightEdge) && Math.abs(d) >= 1)
                c.x += d / 2
        }
        return c
    }

    onPressed: (mouse) => {
        startGlobalPoint = QmlHelper.mapToGlobalQt5(root, mouse.x, mouse.y)
        startRect = target ? Qt.rect(target.x, target.y, target.width, target.height) : Qt.rect(0, 0, 0, 0)
        console.log("startRect = ", startRect)
        resizing = true
    }
    onReleased: resizing = false
    onCanceled: resizing = false

    onPositionChanged: (mouse) => {
        if (!resizing)
            return
        const p = QmlHelper.mapToGlobalQt5(root, mouse.x, mouse.y)
        const dx = p.x - startGlobalPoint.x
        const dy = p.y - startGlobalPoint.y
        let r = { x: startRect.x, y: startRect.y, width: startRect.width, height: startRect.height }
        if (edges & Qt.LeftEdge) {
            r.x += dx
            r.width -= dx
        }
        if (edges & Qt.RightEdge)
            r.width = startRect.width + dx
        if (edges & Qt.TopEdge) {
            r.y += dy
            r.height -= dy
        }
        if (edges & Qt.BottomEdge)
            r.height = startRect.height + dy
        r = OkuUtilsFunc.normalizedRect(r)
        if (!customAdjust) {
            if (aspectRatio > 0)
                r = aspectCorrected(r, edges, aspectRatio)
            if (target) {
                target.x = r.x
                target.y = r.y
                target.width = r.width
                target.height = r.height
            }
        }
        adjustSized(edges, Qt.rect(r.x, r.y, r.width, r.height))
    }
}
