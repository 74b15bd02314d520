import QtQuick

// The dimming layer over a window behind a modal pop-up.
Rectangle {
    color: "#80000000"
    radius: 8
}
