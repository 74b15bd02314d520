#pragma once

#include "sources/LayerInfo.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The ordered layers of the recording being prepared. It holds the records but does not own
// them. Layer ids are kept unique, and so are the file stems made from them, because every
// recorded layer writes files named after its id into one folder.
class LayerListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QList<LayerInfo*> layers READ layers WRITE setLayers NOTIFY layersChanged)
    Q_PROPERTY(int layerCount READ layerCount NOTIFY layerCountChanged)

public:
    enum LayerListModelRoles {
        LayerIdRole = Qt::UserRole + 1,
        LayerTypeRole,
        LayerNameRole,
        LayerVisibleRole,
        LayerOpacityRole,
        LayerZIndexRole,
        LayerGeometryRole,
        LayerAnchorRole,
        LayerRotationRole,
    };
    Q_ENUM(LayerListModelRoles)

    explicit LayerListModel(QObject* parent);

    Q_INVOKABLE bool addLayer(LayerInfo* layer);
    Q_INVOKABLE bool removeLayer(const QString& layerId);
    Q_INVOKABLE bool updateLayer(LayerInfo* layer);
    Q_INVOKABLE bool changeLayerZIndex(int currentIndex, int targetIndex);
    Q_INVOKABLE LayerInfo* getLayer(const QString& layerId) const;
    Q_INVOKABLE LayerInfo* layerInfoAt(int index) const;

    QList<LayerInfo*> layers() const { return m_layers; }
    void setLayers(const QList<LayerInfo*>& layers);
    int layerCount() const { return int(m_layers.size()); }
    bool hasLayerOfType(LayerType type) const;

    // `wanted` when no layer's id or file stem clashes with it, otherwise the first free
    // "wanted_2", "wanted_3", ...; for callers that name new layers.
    QString uniqueLayerId(const QString& wanted) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void layersChanged();
    void layerCountChanged();

private:
    int rowOf(const QString& layerId) const;
    bool stemTaken(const QString& layerId) const;

    QList<LayerInfo*> m_layers;
};
