/*
 * Keeps an ordered list of owned QObject records behind the Qt model interface. Subclasses supply
 * the key and the role values; the base checks rows and duplicates and wraps each change in the
 * begin and end calls that views rely on. Deleting a record happens inside such a pair.
 */
#include "sources/OwnedRecordListModel.h"

OwnedRecordListModel::OwnedRecordListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

OwnedRecordListModel::~OwnedRecordListModel()
{
    // No reset announcement: views must not call back into a half-destroyed model. Adopted
    // records would go with the model anyway; deleting them first keeps one path for all.
    qDeleteAll(m_records);
}

int OwnedRecordListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : recordCount();
}

QVariant OwnedRecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isRow(index.row()) || index.column() != 0)
        return {};
    return recordData(index.row(), role);
}

bool OwnedRecordListModel::appendRecord(QObject* record, bool adopt)
{
    // The key is read from the record, so it must be set before the record is added.
    if (!record || rowOfKey(keyOf(record)) >= 0)
        return false;
    if (adopt)
        record->setParent(this);
    // The new row equals the old count: with three records listed, row 3 is inserted.
    const int row = recordCount();
    beginInsertRows(QModelIndex(), row, row);
    m_records.append(record);
    endInsertRows();
    return true;
}

int OwnedRecordListModel::findRow(const std::function<bool(const QObject*)>& matches) const
{
    for (int row = 0; row < recordCount(); ++row) {
        if (matches(m_records.at(row)))
            return row;
    }
    return -1;
}

int OwnedRecordListModel::rowOfKey(const QVariant& key) const
{
    return findRow([&](const QObject* record) { return keyOf(record) == key; });
}

// The row must be a listed one; nothing is checked here.
void OwnedRecordListModel::removeRecordAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    delete m_records.takeAt(row);
    endRemoveRows();
}

bool OwnedRecordListModel::clearRecords(const std::function<void()>& whileReset)
{
    if (m_records.isEmpty())
        return false;
    beginResetModel();
    qDeleteAll(m_records);
    m_records.clear();
    // Runs when the list is already empty but views have not yet been told, so state changed here
    // appears together with the reset.
    if (whileReset)
        whileReset();
    endResetModel();
    return true;
}

// Keys are not compared here, so the caller must pass distinct ones. The old records are deleted
// first, so none of them may be among the new.
void OwnedRecordListModel::replaceRecords(const QList<QObject*>& records, bool adopt)
{
    beginResetModel();
    qDeleteAll(m_records);
    m_records = records;
    if (adopt) {
        for (QObject* record : records)
            record->setParent(this);
    }
    endResetModel();
}
