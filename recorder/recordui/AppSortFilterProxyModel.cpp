/*
 * Wraps a source model for QML and announces changes of the model and the wildcard. setSort looks
 * a role up by its name and returns to the source's order when the name is empty or unknown;
 * without a model it does nothing.
 */
#include "AppSortFilterProxyModel.h"

AppSortFilterProxyModel::AppSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(0);
}

void AppSortFilterProxyModel::setModel(QAbstractItemModel* model)
{
    // Null is ignored, so a model once set can be replaced but not removed.
    if (!model || model == m_model)
        return;
    m_model = model;
    setSourceModel(model);
    emit modelChanged();
}

void AppSortFilterProxyModel::setWildcard(const QString& wildcard)
{
    if (wildcard == m_wildcard)
        return;
    m_wildcard = wildcard;
    setFilterFixedString(wildcard);
    emit wildcardChanged();
}

int AppSortFilterProxyModel::getGlobalCurrentIndex(int currentRow) const
{
    // Turns a row as shown into the source's row, or -1 when the row is out of range, such as the
    // -1 of an empty selection.
    const QModelIndex source = mapToSource(index(currentRow, 0));
    return source.isValid() ? source.row() : -1;
}

void AppSortFilterProxyModel::setSort(const QString& sortName, Qt::SortOrder order)
{
    if (!m_model)
        return;
    if (!sortName.isEmpty()) {
        const QHash<int, QByteArray> roles = m_model->roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
            if (it.value() == sortName.toUtf8() && it.key() > Qt::UserRole) {
                sort(it.key() - Qt::UserRole, order);
                return;
            }
        }
    }
    // Back to the source's own order.
    setSortRole(Qt::InitialSortOrderRole);
    sort(-1, Qt::DescendingOrder);
}

bool AppSortFilterProxyModel::filterAcceptsRow(int, const QModelIndex&) const
{
    return true;
}
