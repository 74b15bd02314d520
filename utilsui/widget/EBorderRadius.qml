import QtQuick
import Qt5Compat.GraphicalEffects

// Four 18 x 18 corner pieces laid over an item that cannot clip its own corners, so that it
// looks rounded against a background of the pieces' colour. The pieces take no input.
Item {
    id: root

    property string cornerColor: "#FFFFFF"
    property string ltCornerColor: ""
    property string rtCornerColor: ""
    property string lbCornerColor: ""
    property string rbCornerColor: ""
    property int radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom

    function aligns(direction) {
        return (radiusCorners & direction) === direction
    }

    component Piece: Item {
        id: piece
        property string pieceColor
        // arc centre, start and end angle (in units of pi), direction and the closing corner
        property point centre
        property real fromAngle
        property real toAngle
        property bool anticlockwise
        property point lineTo
        width: 18
        height: 18

        Rectangle {
            id: colour
            anchors.fill: parent
            color: piece.pieceColor
            visible: false
        }
        Canvas {
            id: shape
            anchors.fill: parent
            visible: false
            onPaint: {
                const ctx = getContext("2d")
                const s = width
                ctx.reset()
                ctx.beginPath()
                ctx.arc(piece.centre.x * s, piece.centre.y * s, s, piece.fromAngle * Math.PI,
                        piece.toAngle * Math.PI, piece.anticlockwise)
                ctx.lineTo(piece.lineTo.x * s, piece.lineTo.y * s)
                ctx.fill()
            }
        }
        OpacityMask {
            anchors.fill: parent
            source: colour
            maskSource: shape
        }
    }

    Piece {
        x: 0; y: 0
        visible: root.aligns(Qt.AlignLeft | Qt.AlignTop)
        pieceColor: root.ltCornerColor !== "" ? root.ltCornerColor : root.cornerColor
        centre: Qt.point(1, 1); fromAngle: 1; toAngle: 1.5; anticlockwise: false; lineTo: Qt.point(0, 0)
    }
    Piece {
        anchors.right: parent.right; y: 0
        visible: root.aligns(Qt.AlignRight | Qt.AlignTop)
        pieceColor: root.rtCornerColor !== "" ? root.rtCornerColor : root.cornerColor
        centre: Qt.point(0, 1); fromAngle: -0.5; toAngle: 0; anticlockwise: false; lineTo: Qt.point(1, 0)
    }
    Piece {
        x: 0; anchors.bottom: parent.bottom
        visible: root.aligns(Qt.AlignLeft | Qt.AlignBottom)
        pieceColor: root.lbCornerColor !== "" ? root.lbCornerColor : root.cornerColor
        centre: Qt.point(1, 0); fromAngle: -1; toAngle: -1.5; anticlockwise: true; lineTo: Qt.point(0, 1)
    }
    Piece {
        anchors.right: parent.right; anchors.bottom: parent.bottom
        visible: root.aligns(Qt.AlignRight | Qt.AlignBottom)
        pieceColor: root.rbCornerColor !== "" ? root.rbCornerColor : root.cornerColor
        centre: Qt.point(0, 0); fromAngle: 0.5; toAngle: 0; anticlockwise: true; lineTo: Qt.point(1, 1)
    }
}
