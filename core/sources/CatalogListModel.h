#pragma once

#include "sources/CatalogEntry.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// What the string-keyed style catalogs share: they own their entries, refuse an entry whose
// id they already hold, and keep at most one entry selected, chosen by id.
class CatalogListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    ~CatalogListModel() override;

    // Selects the last entry with that id and announces it; with no such entry nothing stays
    // selected and the empty id is announced.
    Q_INVOKABLE bool setSelectedById(const QString& id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void selectionChanged(const QString& id);

protected:
    CatalogListModel(int selectionRole, QObject* parent);

    // The value of a role for one entry; invalid for roles the catalog does not have.
    virtual QVariant entryData(const CatalogEntry* entry, int role) const = 0;

    // Takes ownership, or refuses (false) a null entry and one whose id is already held.
    bool appendEntry(CatalogEntry* entry);
    void removeEntryAt(int row);
    void clearEntries();
    void clearSelectedEntries();
    QString selectedId() const;
    CatalogEntry* entryAt(int row) const { return m_entries.at(row); }
    int firstRowWithId(const QString& id) const;
    int entryCount() const { return int(m_entries.size()); }
    void announceRowChanged(int row, const QList<int>& roles);

private:
    int reselect(const QString* id);

    QList<CatalogEntry*> m_entries;
    const int m_selectionRole;
};
