import QtQuick
import KorvantaUtilsUI

OkuWindow {
    property string greeting: "default"
    width: 200
    height: 100
    flags: Qt.Tool | Qt.FramelessWindowHint
}
