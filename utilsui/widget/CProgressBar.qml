import QtQuick
import QtQuick.Controls.Basic

// A pill-shaped progress bar in fixed colours: a dark track and a white bar that fades in
// from its start.
ProgressBar {
    id: root

    from: 0
    to: 100
    value: 50
    padding: 0

    background: Rectangle {
        implicitWidth: root.width
        implicitHeight: root.height
        color: "#171717"
        radius: height / 2
    }

    contentItem: Item {
        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.leftMargin: 8
            anchors.topMargin: 3
            anchors.bottomMargin: 3
            width: (root.width - 16) * root.visualPosition
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#08FFFFFF" }
                GradientStop { position: 1.0; color: "#FFFFFF" }
            }
        }
    }
}
