/*
 * Maps the cursor roles to QML names and entry properties, while storage and selection stay in the
 * base model, which is told to announce flag changes under IsSelect.
 */
#include "sources/CursorListModel.h"

CursorListModel::CursorListModel(QObject* parent)
    : CatalogListModel(IsSelect, parent)
{
}

QHash<int, QByteArray> CursorListModel::roleNames() const
{
    return {
        {Id, "id"},
        {ImagePath, "imagePath"},
        {ThumbnailUrl, "thumbnailUrl"},
        {IsSelect, "isSelect"},
    };
}

QVariant CursorListModel::entryData(const CatalogEntry* entry, int role) const
{
    // The cast is unchecked and holds because addCursor accepts only CursorInfo; a subclass
    // appending another entry type would break it.
    const auto* cursor = static_cast<const CursorInfo*>(entry);
    switch (role) {
    case Id:
        return cursor->id();
    case ImagePath:
        return cursor->imagePath();
    case ThumbnailUrl:
        return cursor->thumbnailUrl();
    case IsSelect:
        return cursor->isSelected();
    default:
        return {};
    }
}
