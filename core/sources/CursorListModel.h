#pragma once

#include "sources/CatalogListModel.h"
#include "sources/CursorInfo.h"

// The cursor image sets the drawn cursor can use.
class CursorListModel : public CatalogListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Roles {
        Id = Qt::UserRole + 1,
        ImagePath,
        ThumbnailUrl,
        IsSelect,
    };
    Q_ENUM(Roles)

    explicit CursorListModel(QObject* parent = nullptr);

    Q_INVOKABLE QString getSelectedCursorId() const { return selectedId(); }
    Q_INVOKABLE void clearSelection() { clearSelectedEntries(); }

    // Takes ownership; a null cursor or one whose id is held already stays the caller's.
    void addCursor(CursorInfo* cursor) { appendEntry(cursor); }
    void clear() { clearEntries(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant entryData(const CatalogEntry* entry, int role) const override;
};
