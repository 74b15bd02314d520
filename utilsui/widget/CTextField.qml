import QtQuick
import QtQuick.Controls.Basic
import Toou2D 1.0

// A single-line text input with themed text colours and font, without frame or fill.
TextField {
    id: root

    property alias groupName: binder.groupName

    background: Item {}

    TThemeBinder {
        id: binder
        className: "CTextField"

        property int family: 0
        property alias color: root.color
        property alias bold: root.font.bold
        property alias opacity: root.opacity
        property alias weight: root.font.weight
        property alias pixelSize: root.font.pixelSize
        property alias selectionColor: root.selectionColor
        property alias selectedTextColor: root.selectedTextColor
        property alias placeholderTextColor: root.placeholderTextColor

        Component.onCompleted: {
            initialize()
            // font index: 0 semibold, 1 bold, 2 medium, 3 light, 4 regular
            const loaders = [semibold, norbold, medium, light, regular]
            if (family >= 0 && family < loaders.length)
                root.font.family = loaders[family].name
        }
    }
    onGroupNameChanged: binder.initialize()
}
