#pragma once

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

// A list model seen through a case-insensitive text filter and an optional sort by role name.
// The filter accepts every row: the wildcard is kept and announced, but hides nothing.
class AppSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString wildcard READ wildcard WRITE setWildcard NOTIFY wildcardChanged)

public:
    explicit AppSortFilterProxyModel(QObject* parent = nullptr);

    QAbstractItemModel* model() const { return m_model; }
    void setModel(QAbstractItemModel* model);
    QString wildcard() const { return m_wildcard; }
    void setWildcard(const QString& wildcard);

    Q_INVOKABLE int getGlobalCurrentIndex(int currentRow) const;
    Q_INVOKABLE void setSort(const QString& sortName, Qt::SortOrder order = Qt::AscendingOrder);

signals:
    void modelChanged();
    void wildcardChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QAbstractItemModel* m_model = nullptr;
    QString m_wildcard;
};
