/*
 * Stores the effects as plain rows of type and selection flag, held by value, so there is no
 * ownership to track. Selecting hands the row accessors to the shared SingleSelection helper,
 * which reports back the row it found or a negative number. Duplicated types are allowed, so a
 * type does not identify a single row.
 */
#include "sources/ClickEffectListModel.h"

#include "sources/SingleSelection.h"

ClickEffectListModel::ClickEffectListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

bool ClickEffectListModel::setSelectedByType(ClickEffectListModel::ClickEffectType type)
{
    const int found = SingleSelection::reselect(
        int(m_rows.size()), [&](int row) { return m_rows.at(row).type == type; },
        [&](int row) { return m_rows.at(row).selected; },
        [&](int row, bool selected) { m_rows[row].selected = selected; },
        [&](int row) {
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed, {IsSelect});
        });
    // With only Circle rows, a request for Ripple finds nothing: None is announced and false
    // returned. If a row of type None exists, selecting it also announces None but returns true.
    emit selectionChanged(found >= 0 ? type : None);
    return found >= 0;
}

ClickEffectListModel::ClickEffectType ClickEffectListModel::getSelectedType() const
{
    for (const Row& row : m_rows) {
        if (row.selected)
            return row.type;
    }
    return None;
}

void ClickEffectListModel::addEffect(ClickEffectListModel::ClickEffectType type)
{
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append({type, false});
    endInsertRows();
}

void ClickEffectListModel::clear()
{
    if (m_rows.isEmpty())
        return;
    // The last row is size - 1, so three rows give the range 0 to 2. An empty list would give 0 to
    // -1, which is no valid range, hence the return above.
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
}

int ClickEffectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ClickEffectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Type:
        return QVariant::fromValue(row.type);
    case IsSelect:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ClickEffectListModel::roleNames() const
{
    return {{Type, "type"}, {IsSelect, "isSelect"}};
}
