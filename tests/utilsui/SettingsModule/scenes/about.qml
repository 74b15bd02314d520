import QtQuick
import KorvantaUtilsUI

// The about window with the product page of the maker's site.
QtObject {
    id: scene
    property var windows: []
    property Component about: Component { AboutWindow {} }
    Component.onCompleted: {
        gOkuSettings.setValue("Network/makerSite", "https://korvanta.example")
        const w = about.createObject(null)
        w.showWindowCenter(null)
        w.requestActivate()
        windows = [w]
    }
}
