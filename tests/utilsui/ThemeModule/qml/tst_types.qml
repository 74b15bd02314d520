import QtQuick
import QtTest
import KorvantaUtilsUI 1.0

// Every type of the kit can be created with its defaults, without warnings.
Item {
    id: top
    width: 400
    height: 300

    TestCase {
        name: "Types"
        when: windowShown

        function test_create_data() {
            const items = ["OkuText", "OkuFontText", "OkuIconText", "OkuButton", "OkuMenuItem", "OkuMenuSeparator",
                           "OkuMenu", "OkuFontButton", "IconTipButton", "OkuToolTip", "OkuToolTipTriangle", "MacSystemBtns",
                           "OkuSystemTitleLeft", "SystemMoveMouseArea", "OkuMessageBoxItem", "OkuMessageBoxPopup",
                           "OkuWindowLoader", "OkuStackView", "OkuIconButton", "OkuTextField", "OkuSlider",
                           "OkuImage", "OkuImageMask", "OkuAutoImage", "OkuPopup", "OkuOverlayRect", "OkuComboBox",
                           "OkuScrollBar", "OkuListView", "OkuFlickable", "OkuGridView", "OkuCheckBox", "OkuSwitch",
                           "OkuLabel", "OkuBlurBackground", "MRectangle", "MText", "MImage", "MLinearGradient",
                           "MRoundShape", "MSwitch", "MPopup", "KorvantaUtilsUIControls"]
            const windows = ["OkuWindow", "OkuToolWindow", "OkuWindowMenu", "OkuMessageBox", "OkuWindowDialog",
                             "OkuWindowDialogMove", "SelectFileDialog", "SelectFolderDialog"]
            return items.map(t => ({ tag: t, type: t, extra: "" }))
                .concat([{ tag: "OkuRoundRectangle", type: "OkuRoundRectangle", extra: "cornersRadius: [8, 8, 0, 0];" },
                          { tag: "OkuWindowResizeBorder", type: "OkuWindowResizeBorder", extra: "targetWindow: null;" },
                          { tag: "OkuCheckIndicator", type: "OkuCheckIndicator", extra: "" },
                          { tag: "OkuSwitchIndicator", type: "OkuSwitchIndicator", extra: "" }])
                .concat(windows.map(t => ({ tag: t, type: t, extra: "" })))
        }

        function test_create(data) {
            failOnWarning(/.*/)
            const object = Qt.createQmlObject("import QtQuick; import KorvantaUtilsUI; " + data.type + " { "
                                              + data.extra + " }", top, data.type)
            verify(object)
            wait(20)
            object.destroy()
            wait(0)
        }
    }
}
