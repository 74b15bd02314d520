#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The click effects drawn at mouse clicks. The number is stored in project files.
class ClickEffectListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum ClickEffectType {
        None = 0,
        Circle = 1,
        Ripple = 2,
    };
    Q_ENUM(ClickEffectType)

    explicit ClickEffectListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
