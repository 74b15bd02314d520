import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// The recorder's main window: a fixed-size transparent frameless window that closes to the
// tray and places itself on a screen.
SystemWindow {
    id: mainWindow

    property real scaleDevicePixelRatio: 1.0
    // A 680 x 214 panel with 20 around it and 20 more below for the drawn shadow.
    property size mainWindowSize: Qt.size(680 * scaleDevicePixelRatio + 40, 214 * scaleDevicePixelRatio + 20 + 40)
    readonly property int baseWindowFlags: Qt.Window | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
                                           | Qt.WindowMinimizeButtonHint | Qt.WindowMaximizeButtonHint
                                           | Qt.WindowSystemMenuHint
    property int windowFlags: transientParent ? (baseWindowFlags | Qt.WindowStaysOnTopHint) : baseWindowFlags
    // Overridden by the root: whether the window may come up now.
    property bool canShowMainWindow: true

    width: mainWindowSize.width
    height: mainWindowSize.height
    title: qsTranslate("QObject", "Korvanta")
    flags: windowFlags
    color: "transparent"
    visibility: Window.Windowed

    function showMainWindow() {
        if (!canShowMainWindow)
            return
        if (mainWindow.visibility === Window.Hidden || mainWindow.visibility === Window.Minimized
                || !mainWindow.visible)
            mainWindow.showNormal()
        mainWindow.requestActivate()
        if (mainWindow.visibility !== Window.Maximized && mainWindow.visibility !== Window.FullScreen
                && (mainWindow.width !== mainWindowSize.width || mainWindow.height !== mainWindowSize.height)) {
            mainWindow.width = mainWindowSize.width
            mainWindow.height = mainWindowSize.height
        }
    }

    function minimumSystemTray() {
        if (mainWindow.visibility !== Window.Hidden)
            mainWindow.visibility = Window.Hidden
    }

    function showScreenCenter(cScreen) {
        const s = cScreen ? cScreen : mainWindow.screen
        if (!s)
            return
        mainWindow.x = s.virtualX + (s.width - mainWindow.width) / 2
        mainWindow.y = s.virtualY + (s.height - mainWindow.height) / 2
    }

    function showScreenBottom(cScreen) {
        const s = cScreen ? cScreen : mainWindow.screen
        if (!s)
            return
        OkuUtilsFunc.showBottom(Qt.rect(s.virtualX, s.virtualY, s.width, s.height), mainWindow, 40)
    }

    Component.onCompleted: showScreenCenter()

    onClosing: close => {
        close.accepted = false
        minimumSystemTray()
    }

    // Leaving full screen can cost a frameless window its transparent background: the flags
    // and colour are set once to plain values and back after every visibility change.
    onVisibilityChanged: flagsRestorer.restart()
    Timer {
        id: flagsRestorer
        interval: 0
        onTriggered: {
            mainWindow.flags = Qt.Window
            mainWindow.color = "#01000000"
            mainWindow.flags = mainWindow.windowFlags
            mainWindow.color = "transparent"
        }
    }
}
