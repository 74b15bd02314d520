#pragma once

#include "sources/OwnedRecordListModel.h"
#include "sources/ProcessInfo.h"

// The applications that own the picker's windows, in name order, with one selected at most;
// the selection narrows the window list to that application.
class ProcessListModel : public OwnedRecordListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString selectedProcessName READ selectedProcessName NOTIFY selectedProcessNameChanged)

public:
    enum ProcessListRoles {
        ProcessNameRole = Qt::UserRole + 1,
        ProcessIconRole,
        IsSelectedRole,
        WindowCountRole,
    };
    Q_ENUM(ProcessListRoles)

    explicit ProcessListModel(QObject* parent = nullptr);

    // Empty when no valid row is selected.
    QString selectedProcessName() const;
    // May hold a number that is no row, which counts as no selection.
    int selectedIndex() const { return m_selectedIndex; }

    Q_INVOKABLE void selectProcess(int index);
    Q_INVOKABLE void clearSelection() { selectProcess(-1); }

    // For the window list: drops every process and the selection.
    void clear();
    // For the window list: puts these records, which it takes over, in place of the listed
    // ones; the selection keeps its row number while that row exists.
    void updateProcessList(const QList<ProcessInfo*>& processes);

    QHash<int, QByteArray> roleNames() const override;

signals:
    void selectedProcessNameChanged();

protected:
    QVariant recordData(int row, int role) const override;
    QVariant keyOf(const QObject* record) const override;

private:
    ProcessInfo* processAt(int row) const { return recordAt<ProcessInfo>(row); }
    void markSelected(int row, bool selected);

    int m_selectedIndex = -1;
};
