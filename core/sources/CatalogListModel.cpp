/*
 * Holds owned entries behind a Qt list model and keeps the selection as a flag on each entry. Rows
 * enter through appendEntry, which scans for the id first, so ids are distinct when inserted. Both
 * selection paths go through reselect and then announce the result with selectionChanged. Values
 * for the roles come from the subclass through entryData.
 */
#include "sources/CatalogListModel.h"

#include "sources/SingleSelection.h"

CatalogListModel::CatalogListModel(int selectionRole, QObject* parent)
    : QAbstractListModel(parent)
    , m_selectionRole(selectionRole)
{
}

CatalogListModel::~CatalogListModel()
{
    // No reset announcement here: views must not call back into a half-destroyed model.
    qDeleteAll(m_entries);
}

bool CatalogListModel::setSelectedById(const QString& id)
{
    if (reselect(&id) < 0) {
        emit selectionChanged(QString());
        return false;
    }
    emit selectionChanged(id);
    return true;
}

int CatalogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : entryCount();
}

QVariant CatalogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= entryCount())
        return {};
    return entryData(m_entries.at(index.row()), role);
}

bool CatalogListModel::appendEntry(CatalogEntry* entry)
{
    // Ownership passes only when true is returned; after false the caller still has to dispose of
    // the pointer. An empty id is compared like any other, so a second entry without an id is
    // refused.
    if (!entry || firstRowWithId(entry->id()) >= 0)
        return false;
    const int row = entryCount();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(entry);
    endInsertRows();
    return true;
}

void CatalogListModel::removeEntryAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    delete m_entries.takeAt(row);
    endRemoveRows();
}

void CatalogListModel::clearEntries()
{
    if (m_entries.isEmpty())
        return;
    // The reset brackets the deletion so that views drop their indexes to entries about to vanish.
    // selectionChanged is not emitted, even if a selected entry goes.
    beginResetModel();
    qDeleteAll(m_entries);
    m_entries.clear();
    endResetModel();
}

void CatalogListModel::clearSelectedEntries()
{
    reselect(nullptr);
    emit selectionChanged(QString());
}

QString CatalogListModel::selectedId() const
{
    for (const CatalogEntry* entry : m_entries) {
        if (entry->isSelected())
            return entry->id();
    }
    return {};
}

int CatalogListModel::firstRowWithId(const QString& id) const
{
    for (int row = 0; row < entryCount(); ++row) {
        if (m_entries.at(row)->id() == id)
            return row;
    }
    return -1;
}

void CatalogListModel::announceRowChanged(int row, const QList<int>& roles)
{
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, roles);
}

int CatalogListModel::reselect(const QString* id)
{
    // A null id matches no row, which is how clearSelectedEntries deselects; an empty string would
    // not do, since it could equal an entry's id.
    return SingleSelection::reselect(
        entryCount(), [&](int row) { return id && m_entries.at(row)->id() == *id; },
        [&](int row) { return m_entries.at(row)->isSelected(); },
        [&](int row, bool selected) { m_entries.at(row)->setIsSelected(selected); },
        [&](int row) { announceRowChanged(row, {m_selectionRole}); });
}
