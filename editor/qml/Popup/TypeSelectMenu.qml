import QtQuick
import QtQuick.Controls
import KorvantaUtilsUI

// A drop-down of texts handed in by its user: one selected row marked with a check, a click
// reports the row's index and closes. The rows are copied once, when the menu is made.
MPopup {
    id: menu

    property var arrListModel: []
    property int idxSel: 0

    signal itemClicked(int index)

    function setSelIndex(index) { idxSel = index }
    function getSelIndex() { return idxSel }
    function getSelItem() {
        return idxSel >= 0 && idxSel < arrListModel.length ? arrListModel[idxSel] : ""
    }

    height: rowModel.count * 32 + 16
    Behavior on height {
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    ListModel { id: rowModel }

    Component.onCompleted: {
        for (let i = 0; i < arrListModel.length; ++i)
            rowModel.append({ "text": String(arrListModel[i]) })
    }

    ListView {
        id: rows
        objectName: "rows"
        x: 8
        y: 8
        width: menu.width - 8
        height: rowModel.count * 32
        interactive: false
        model: rowModel
        delegate: SelectMenuRow {
            width: rows.width - 8
            text: model.text
            selected: index === menu.idxSel
            onClicked: {
                menu.idxSel = index
                menu.itemClicked(index)
                menu.close()
            }
        }
    }
}
