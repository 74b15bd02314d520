import QtQuick
import QtQuick.Window
import KorvantaUtilsUI

// Owns one window built from a QML file: the window exists only while it is wished open
// (itemVisible); closing hides and destroys it, and a close request of the window itself is
// turned into that.
Loader {
    id: loader

    property string tagSource: ""
    property bool itemVisible: false
    property alias itemWindow: loader.item
    property bool transientNull: true
    property bool autoShow: true

    signal opened()
    signal closed()
    // The window's file could not be built; itemVisible is back to false.
    signal loadFailed(string source)

    function open() {
        if (tagSource !== "")
            source = tagSource
        if (!item) {
            if (itemVisible && tagSource !== "") {
                console.warn("OkuWindowLoader: cannot load", tagSource)
                itemVisible = false
                loadFailed(tagSource)
            }
            return
        }
        if (transientNull)
            item.transientParent = null
        if (autoShow)
            item.show()
        opened()
        item.requestActivate()
    }

    property bool __closing: false
    function close() {
        // Hiding turns itemVisible off, whose handler closes again: only the outer call reports.
        if (__closing)
            return
        __closing = true
        if (item) {
            item.hide()
            itemVisible = false
        }
        sourceComponent = null
        source = ""
        __closing = false
        closed()
    }

    function showItem(targetsource, parentWindow, properties) {
        if (tagSource !== targetsource)
            close()
        tagSource = targetsource
        setSource(targetsource, properties || {})
        if (!item) {
            console.warn("OkuWindowLoader: cannot load", targetsource)
            loadFailed(targetsource)
            if (itemVisible)
                itemVisible = false
            return
        }
        itemVisible = true
        if (parentWindow && item)
            item.showWindowCenter(parentWindow)
    }

    function requestActivateWindow(isCheckOut) {
        if (!item)
            return
        item.visible = true
        if (item.visibility === Window.Minimized)
            item.visibility = Window.Windowed
        if (isCheckOut)
            OkuUtilsFunc.checkWindowOutScreen(item)
        item.requestActivate()
        item.raise()
    }

    onItemVisibleChanged: itemVisible ? open() : close()
    Component.onCompleted: {
        if (itemVisible)
            open()
    }

    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onClosing(close) {
            close.accepted = false
            loader.itemVisible = false
        }
    }
}
