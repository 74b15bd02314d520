/*
 * Presents the layers to QML as a flat list model and guards the rule that no two of them share an
 * id or a file stem. Additions and whole-list replacements are checked against that rule before
 * anything changes, while lookups go by the exact id. Each change of rows is wrapped in the
 * matching begin and end calls, which views need to stay in step, and count signals follow once
 * the list is consistent again. The list stores bare pointers and deletes none of them, so whoever
 * removes or replaces a record still has to free it.
 */
#include "sources/LayerListModel.h"

#include <QDebug>

#include <algorithm>

namespace {

// File stems are compared without regard to case: the recording folder may live on a file
// system that folds case.
bool sameStem(const QString& a, const QString& b)
{
    // "Cam" and "cam" clash, and so do "a/b" and "a_b", since both of these give the stem "a_b".
    return LayerInfo::fileStemOf(a).compare(LayerInfo::fileStemOf(b), Qt::CaseInsensitive) == 0;
}

} // namespace

LayerListModel::LayerListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// On false the list has not kept the pointer, so the caller still has to deal with the record.
bool LayerListModel::addLayer(LayerInfo* layer)
{
    // An empty id is refused because the lookups treat it as no layer, so such a record could not
    // be found or removed again.
    if (!layer || layer->layerId().isEmpty())
        return false;
    // Equal ids give equal stems, so this one test covers both kinds of clash.
    if (stemTaken(layer->layerId())) {
        qWarning() << "[LayerListModel] 图层ID重复:" << layer->layerId();
        return false;
    }
    // The new row goes at the end; its number is taken before the append, as beginInsertRows must
    // announce it first.
    const int row = layerCount();
    beginInsertRows(QModelIndex(), row, row);
    m_layers.append(layer);
    endInsertRows();
    emit layerCountChanged();
    return true;
}

// Only takes the record out of the list. The manager's dropLayer deletes it afterwards.
bool LayerListModel::removeLayer(const QString& layerId)
{
    if (layerId.isEmpty())
        return false;
    const int row = rowOf(layerId);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_layers.removeAt(row);
    endRemoveRows();
    emit layerCountChanged();
    return true;
}

// Puts the given record in the place of the one with the same id. Passing the record that is
// already listed just makes views read it again; a different one displaces the old pointer without
// deleting it.
bool LayerListModel::updateLayer(LayerInfo* layer)
{
    if (!layer || layer->layerId().isEmpty())
        return false;
    const int row = rowOf(layer->layerId());
    if (row < 0)
        return false;
    m_layers[row] = layer;
    const QModelIndex changed = index(row);
    // An empty role list tells views that any role may have changed.
    emit dataChanged(changed, changed, {});
    return true;
}

bool LayerListModel::changeLayerZIndex(int currentIndex, int targetIndex)
{
    if (currentIndex < 0 || currentIndex >= layerCount() || targetIndex < 0 || targetIndex >= layerCount())
        return false;
    // Handled early because beginMoveRows rejects a move of a row onto itself.
    if (currentIndex == targetIndex)
        return true;
    if (LayerInfo* moving = m_layers.at(currentIndex))
        moving->setZIndex(targetIndex);
    if (LayerInfo* displaced = m_layers.at(targetIndex))
        displaced->setZIndex(currentIndex);
    // Qt counts the destination in the rows as they are before the move and means the row to land
    // in front of. Moving 0 to 2 therefore needs 3, while moving 2 to 0 needs 0. Passing 1 for a
    // move from 0 to 1 would be rejected as no move.
    const int destination = targetIndex > currentIndex ? targetIndex + 1 : targetIndex;
    beginMoveRows(QModelIndex(), currentIndex, currentIndex, QModelIndex(), destination);
    m_layers.move(currentIndex, targetIndex);
    endMoveRows();
    return true;
}

LayerInfo* LayerListModel::getLayer(const QString& layerId) const
{
    if (layerId.isEmpty())
        return nullptr;
    const int row = rowOf(layerId);
    return row < 0 ? nullptr : m_layers.at(row);
}

// Null for a row out of range, which clearAllLayers uses to tell that the list is empty.
LayerInfo* LayerListModel::layerInfoAt(int index) const
{
    return index < 0 || index >= layerCount() ? nullptr : m_layers.at(index);
}

// Takes over the whole list or, on a clash, none of it. The records that drop out are not deleted
// here.
void LayerListModel::setLayers(const QList<LayerInfo*>& layers)
{
    // Compares pointers and their order, so assigning the same list again resets no view.
    if (layers == m_layers)
        return;
    // Compares each pair once: for three records that is 1 with 0, 2 with 0, then 2 with 1. Null
    // entries are passed over here and stay in the list, hence the null tests elsewhere.
    for (qsizetype i = 0; i < layers.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            if (layers.at(i) && layers.at(j) && sameStem(layers.at(i)->layerId(), layers.at(j)->layerId())) {
                qWarning() << "[LayerListModel] 图层ID重复:" << layers.at(i)->layerId();
                return;
            }
        }
    }
    // Must be worked out before m_layers is overwritten.
    const bool countChanges = layers.size() != m_layers.size();
    beginResetModel();
    m_layers = layers;
    endResetModel();
    emit layersChanged();
    if (countChanges)
        emit layerCountChanged();
}

bool LayerListModel::hasLayerOfType(LayerType type) const
{
    return std::any_of(m_layers.cbegin(), m_layers.cend(),
                       [type](const LayerInfo* layer) { return layer && layer->layerType() == type; });
}

QString LayerListModel::uniqueLayerId(const QString& wanted) const
{
    QString candidate = wanted;
    // Each try starts from the wanted id, so suffixes do not pile up. With "Cam" and "cam_2"
    // listed, "cam" becomes "cam_3".
    for (int n = 2; stemTaken(candidate); ++n)
        candidate = QStringLiteral("%1_%2").arg(wanted).arg(n);
    return candidate;
}

int LayerListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent has to give 0.
    return parent.isValid() ? 0 : layerCount();
}

QVariant LayerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= layerCount())
        return {};
    const LayerInfo* layer = m_layers.at(index.row());
    if (!layer)
        return {};
    switch (role) {
    case LayerIdRole:
        return layer->layerId();
    case LayerTypeRole:
        // Passed as a plain int, so QML gets a number to compare.
        return int(layer->layerType());
    case LayerNameRole:
        return layer->layerName();
    case LayerVisibleRole:
        return layer->isVisible();
    case LayerOpacityRole:
        return layer->opacity();
    case LayerZIndexRole:
        return layer->zIndex();
    case LayerGeometryRole:
        return layer->geometry();
    case LayerAnchorRole:
        return layer->anchor();
    case LayerRotationRole:
        return layer->rotation();
    default:
        return {};
    }
}

QHash<int, QByteArray> LayerListModel::roleNames() const
{
    // Delegates use these names, which can differ from the record's own properties: layerVisible
    // here is isVisible there.
    return {
        {LayerIdRole, "layerId"},
        {LayerTypeRole, "layerType"},
        {LayerNameRole, "layerName"},
        {LayerVisibleRole, "layerVisible"},
        {LayerOpacityRole, "layerOpacity"},
        {LayerZIndexRole, "layerZIndex"},
        {LayerGeometryRole, "layerGeometry"},
        {LayerAnchorRole, "layerAnchor"},
        {LayerRotationRole, "layerRotation"},
    };
}

// Matches the exact id, case included, unlike stemTaken; -1 when there is none.
int LayerListModel::rowOf(const QString& layerId) const
{
    for (int row = 0; row < layerCount(); ++row) {
        if (m_layers.at(row) && m_layers.at(row)->layerId() == layerId)
            return row;
    }
    return -1;
}

bool LayerListModel::stemTaken(const QString& layerId) const
{
    return std::any_of(m_layers.cbegin(), m_layers.cend(), [&](const LayerInfo* layer) {
        return layer && sameStem(layer->layerId(), layerId);
    });
}
