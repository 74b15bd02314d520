import QtQuick
import Qt5Compat.GraphicalEffects
import KorvantaUtilsUI

// A picture cut to a rectangle with rounded corners.
OkuImage {
    id: image

    property int radius: 8

    layer.enabled: true
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: image.width
            height: image.height
            radius: image.radius
        }
    }
}
