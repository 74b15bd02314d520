import QtQuick
import Qt5Compat.GraphicalEffects

// The soft shadow a panel draws as its layer effect where the kit's layer shadows are on.
DropShadow {
    color: "#40000000"
    radius: 16
    samples: 33
    horizontalOffset: 0
    verticalOffset: 0
    transparentBorder: true
}
