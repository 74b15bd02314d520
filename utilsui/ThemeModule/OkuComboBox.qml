import QtQuick
import QtQuick.Window
import QtQuick.Templates as T
import KorvantaUtilsUI

// The drop-down selector: a rounded field with the current text and an arrow; the list of
// menu rows opens under it, the current row checked.
T.ComboBox {
    id: control

    property int popupWidth: 60
    property int popupMaxHeight: 300
    property alias arrowVisible: arrow.visible
    property alias inputMask: field.inputMask
    property alias textInput: field
    property int backgroundRadius: OkuTheme.radiusM
    readonly property bool inLightWindow: OkuTheme.isLight(Window.window, true, control.parent)
    readonly property color textColor: !enabled ? OkuTheme.contrastMediumLowColor
                                     : inLightWindow ? OkuTheme.popupTextColor : OkuTheme.textColor

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding) + 30
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 8
    topInset: 0
    bottomInset: 0
    leftPadding: padding + (mirrored && indicator && indicator.visible ? indicator.width + spacing : 0)
    rightPadding: padding + (!mirrored && indicator && indicator.visible ? indicator.width + spacing : 0)

    delegate: OkuMenuItem {
        required property int index
        required property var model
        width: ListView.view ? ListView.view.width : implicitWidth
        text: control.textRole ? (Array.isArray(control.model) ? model.modelData[control.textRole]
                                                               : model[control.textRole])
                               : model.modelData
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        checkable: false
        leftCheckedIconVisible: true
        customChecked: control.currentIndex === index
    }

    indicator: OkuFontText {
        id: arrow
        objectName: "arrow"
        text: "\ue607"
        width: 16
        height: 16
        x: control.mirrored ? control.padding : control.width - width - control.padding
        y: control.topPadding + (control.availableHeight - height) / 2
        color: control.textColor
        rotation: control.popup.visible ? 180 : 0
    }

    contentItem: OkuTextField {
        id: field
        padding: 2
        leftPadding: control.editable ? 2 : (control.mirrored ? 0 : 8)
        rightPadding: control.editable ? 2 : (control.mirrored ? 8 : 0)
        color: control.textColor
        text: control.editable ? control.editText : control.displayText
        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        font: control.font
        verticalAlignment: Text.AlignVCenter
        background: Rectangle { color: "transparent" }
    }

    background: Rectangle {
        objectName: "field"
        implicitHeight: 32
        radius: control.backgroundRadius
        border.width: 1
        color: control.hovered || control.popup.visible ? (control.inLightWindow ? "#14000000" : "#CC353B42")
                                                        : (control.inLightWindow ? "#FFF7F7F7" : OkuTheme.backgroundHighColor)
        border.color: !control.enabled ? OkuTheme.borderColor
                    : control.inLightWindow ? OkuTheme.popupBorderColor
                    : control.hovered ? OkuTheme.borderLowColor : OkuTheme.borderColor
    }

    popup: OkuPopup {
        id: dropDown
        parent: control
        x: -contentMargins
        y: control.height + 2
        padding: 12
        width: Math.max(control.popupWidth, control.width + 2 * contentMargins)
        height: Math.min(list.implicitHeight + 24,
                         (control.Window.window ? control.Window.window.height : 10000) - topMargin - bottomMargin,
                         control.popupMaxHeight)
        isClosed: true
        transformOrigin: Item.Top
        topMargin: 12
        bottomMargin: 12
        enter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "scale"; from: 0.9; to: 1.0; easing.type: Easing.OutQuint; duration: 220 }
                NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; easing.type: Easing.OutCubic; duration: 150 }
            }
        }
        exit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "scale"; from: 1.0; to: 0.9; easing.type: Easing.OutQuint; duration: 220 }
                NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; easing.type: Easing.OutCubic; duration: 150 }
            }
        }
        contentItem: OkuListView {
            id: list
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            spacing: 0
            highlightColor: "transparent"
        }
    }
}
