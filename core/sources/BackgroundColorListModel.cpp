/*
 * Lists colour entries and maps their properties to roles. Rows are cast to BackgroundColorInfo
 * without a check, which relies on addBackColor adding entries of that type. The base is told
 * which role stands for selection.
 */
#include "sources/BackgroundColorListModel.h"

BackgroundColorListModel::BackgroundColorListModel(QObject* parent)
    : CatalogListModel(IsSelect, parent)
{
}

bool BackgroundColorListModel::setColorById(const QString& id, const QString& color)
{
    const int row = firstRowWithId(id);
    if (row < 0)
        return false;
    static_cast<BackgroundColorInfo*>(entryAt(row))->setColor(color);
    // The setter signals on the entry itself; the row's change is announced separately for views.
    announceRowChanged(row, {Color});
    return true;
}

// The entry stays owned by the model; null means the id is unknown.
BackgroundColorInfo* BackgroundColorListModel::getBackgroundColorInfoWithId(const QString& id) const
{
    const int row = firstRowWithId(id);
    return row >= 0 ? static_cast<BackgroundColorInfo*>(entryAt(row)) : nullptr;
}

QHash<int, QByteArray> BackgroundColorListModel::roleNames() const
{
    return {
        {Id, "id"},
        {Color, "color"},
        {IsSelect, "isSelect"},
        {Type, "type"},
    };
}

QVariant BackgroundColorListModel::entryData(const CatalogEntry* entry, int role) const
{
    const auto* color = static_cast<const BackgroundColorInfo*>(entry);
    switch (role) {
    case Id:
        return color->id();
    case Color:
        return color->color();
    case IsSelect:
        return color->isSelected();
    case Type:
        return color->type();
    default:
        return {};
    }
}
