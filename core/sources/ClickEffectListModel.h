#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The click effects drawn at mouse clicks, selected by type. The number is stored in project
// files.
class ClickEffectListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    // A fixed underlying type, so any number QML passes is a value of the type.
    enum ClickEffectType : int {
        None = 0,
        Circle = 1,
        Ripple = 2,
    };
    Q_ENUM(ClickEffectType)

    enum Roles {
        Type = Qt::UserRole + 1,
        IsSelect,
    };
    Q_ENUM(Roles)

    explicit ClickEffectListModel(QObject* parent = nullptr);

    // Selects the last row of that type; with no such row nothing stays selected and None is
    // announced.
    Q_INVOKABLE bool setSelectedByType(ClickEffectListModel::ClickEffectType type);
    // None also when nothing is selected; the rows' flags tell the two apart.
    Q_INVOKABLE ClickEffectListModel::ClickEffectType getSelectedType() const;

    // Appends an unselected row; the same type may be added more than once.
    void addEffect(ClickEffectListModel::ClickEffectType type);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void selectionChanged(ClickEffectListModel::ClickEffectType type);

private:
    struct Row
    {
        ClickEffectType type;
        bool selected;
    };
    QList<Row> m_rows;
};
