#pragma once

#include "sources/BackgroundColorInfo.h"
#include "sources/CatalogListModel.h"

// The background colours offered for the canvas: the user's own colour and a palette.
class BackgroundColorListModel : public CatalogListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Roles {
        Id = Qt::UserRole + 1,
        Color,
        IsSelect,
        Type,
    };
    Q_ENUM(Roles)

    explicit BackgroundColorListModel(QObject* parent = nullptr);

    // Changes the colour of the first entry with that id; the entry keeps its id.
    Q_INVOKABLE bool setColorById(const QString& id, const QString& color);

    // Takes ownership; a null colour or one whose id is held already stays the caller's.
    void addBackColor(BackgroundColorInfo* color) { appendEntry(color); }
    BackgroundColorInfo* getBackgroundColorInfoWithId(const QString& id) const;
    void clear() { clearEntries(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant entryData(const CatalogEntry* entry, int role) const override;
};
