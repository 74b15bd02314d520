/*
 * Exposes background pictures to QML as rows and through direct getters, with entry storage and
 * selection left to CatalogListModel.
 */
#pragma once

#include "sources/BackgroundInfo.h"
#include "sources/CatalogListModel.h"

// The background pictures offered for the canvas.
class BackgroundListModel : public CatalogListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    // The values are the keys of roleNames and the cases of entryData; BackgroundSelectedRole is
    // also handed to the base constructor.
    enum BackgroundListModelRoles {
        BackgroundIndexRole = Qt::UserRole + 1,
        BackgroundIdRole,
        BackgroundImagePathRole,
        BackgroundThumbnailUrlRole,
        BackgroundSelectedRole,
    };
    Q_ENUM(BackgroundListModelRoles)

    explicit BackgroundListModel(QObject* parent = nullptr);

    Q_INVOKABLE bool addBackground(BackgroundInfo* background);
    // Removes the entry whose own index (not row) is `backgroundIndex`.
    Q_INVOKABLE bool removeBackground(int backgroundIndex);
    Q_INVOKABLE void clear() { clearEntries(); }
    Q_INVOKABLE QString getFirstBackgroundImagePath() const;
    Q_INVOKABLE QString getFirstBackgroundId() const;
    Q_INVOKABLE QString getBackgroundImagePathById(const QString& id) const;
    // Selection is queried and cleared through the base; this class holds no copy of it.
    Q_INVOKABLE QString getSelectedBackgroundId() const { return selectedId(); }
    Q_INVOKABLE void clearSelection() { clearSelectedEntries(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    // Casts the entry to BackgroundInfo, so it must be one.
    QVariant entryData(const CatalogEntry* entry, int role) const override;

private:
    const BackgroundInfo* backgroundAt(int row) const;
};
