import QtQuick
import Qt5Compat.GraphicalEffects
import KorvantaUtilsUI

// A two-stop linear gradient whose stop colours follow a normal, hover, press or disable state.
LinearGradient {
    id: grad

    property int gradientStartX: 0
    property int gradientEndX: -1
    property int gradientStartY: 0
    property int gradientEndY: 0
    property string normalStartColor: "#2F46F5"
    property string hoverStartColor: "#2F46F5"
    property string pressStartColor: "#2F46F5"
    property string disableStartColor: "#2F46F5"
    property string normalStopColor: "#4982FF"
    property string hoverStopColor: "#4982FF"
    property string pressStopColor: "#4982FF"
    property string disableStopColor: "#4982FF"

    state: "normal"
    start: Qt.point(gradientStartX, gradientStartY)
    end: Qt.point(gradientEndX >= 0 ? gradientEndX : width, gradientEndY >= 0 ? gradientEndY : height)
    gradient: Gradient {
        GradientStop {
            position: 0.0
            color: MStateRule.pick(grad.enabled, grad.state, grad.normalStartColor, grad.hoverStartColor,
                                   grad.pressStartColor, grad.disableStartColor)
        }
        GradientStop {
            position: 1.0
            color: MStateRule.pick(grad.enabled, grad.state, grad.normalStopColor, grad.hoverStopColor,
                                   grad.pressStopColor, grad.disableStopColor)
        }
    }
}
