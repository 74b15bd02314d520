#include "ClickEffectListModel.h"

ClickEffectListModel::ClickEffectListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ClickEffectListModel::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return 0;
}

QVariant ClickEffectListModel::data(const QModelIndex& index, int role) const
{
    Q_UNUSED(index);
    Q_UNUSED(role);
    return {};
}
