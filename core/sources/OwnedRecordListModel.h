#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the source lists share: an ordered list of records that the model owns and deletes
// (on removal, clearing and destruction), no two of them with the same key.
class OwnedRecordListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    ~OwnedRecordListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // A fresh list from the source has taken the place of the records (an empty one too);
    // whoever fills the list announces it.
    void refilled();

protected:
    explicit OwnedRecordListModel(QObject* parent);

    // The value of a role for the record at a listed row; invalid for roles the model lacks.
    virtual QVariant recordData(int row, int role) const = 0;
    // What no two listed records may share.
    virtual QVariant keyOf(const QObject* record) const = 0;

    // Appends the record as a new last row and takes it over (as its Qt parent too when
    // `adopt`); refuses a null record and one whose key is listed, which stays the caller's.
    bool appendRecord(QObject* record, bool adopt);
    // The first row whose record satisfies `matches`, or -1.
    int findRow(const std::function<bool(const QObject*)>& matches) const;
    int rowOfKey(const QVariant& key) const;
    void removeRecordAt(int row);
    // Deletes every record in one reset, running `whileReset` inside it; an empty model is
    // left alone (false).
    bool clearRecords(const std::function<void()>& whileReset = {});
    // Puts these records in place of all listed ones, in one reset even when both are empty.
    void replaceRecords(const QList<QObject*>& records, bool adopt);

    int recordCount() const { return int(m_records.size()); }
    bool isRow(int row) const { return row >= 0 && row < recordCount(); }
    template<typename T>
    T* recordAt(int row) const
    {
        return static_cast<T*>(m_records.at(row));
    }
    // Every record in row order, for callers that walk them.
    template<typename T>
    QList<T*> recordsAs() const
    {
        QList<T*> records;
        records.reserve(m_records.size());
        for (QObject* record : m_records)
            records.append(static_cast<T*>(record));
        return records;
    }

private:
    QList<QObject*> m_records;
};
