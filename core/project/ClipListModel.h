#pragma once

#include <QAbstractListModel>
#include <QVariantMap>

// One way for the timeline's QML to read and edit any track's element by row.
class ClipListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    Q_INVOKABLE virtual QVariantMap get(int index) const = 0;
    Q_INVOKABLE virtual void setProperty(int index, const QString& property, const QVariant& value) = 0;
    Q_INVOKABLE virtual void insert(int index, const QVariantMap& item) = 0;
    Q_INVOKABLE virtual void remove(int index, int count = 1) = 0;
};
