/*
 * Lists applications and remembers the selected one by row number, not by name. Each selection
 * change moves the flag between records and emits selectedProcessNameChanged, on which the window
 * list filters itself again. Replacing the records keeps the row number, so the caller has to
 * select the right row again when the order has shifted.
 */
#include "sources/ProcessListModel.h"

#include "sources/KorvantaImageProvider.h"

ProcessListModel::ProcessListModel(QObject* parent)
    : OwnedRecordListModel(parent)
{
}

QString ProcessListModel::selectedProcessName() const
{
    return isRow(m_selectedIndex) ? processAt(m_selectedIndex)->processName() : QString();
}

void ProcessListModel::selectProcess(int index)
{
    if (index == m_selectedIndex)
        return;
    // Both calls ignore a number that is no row, so -1 on either side simply clears or sets one
    // flag.
    markSelected(m_selectedIndex, false);
    m_selectedIndex = index;
    markSelected(m_selectedIndex, true);
    emit selectedProcessNameChanged();
}

void ProcessListModel::clear()
{
    // Read before the records go, since the name comes from the selected record.
    const bool hadSelection = !selectedProcessName().isEmpty();
    replaceRecords({}, true);
    m_selectedIndex = -1;
    if (hadSelection)
        emit selectedProcessNameChanged();
}

void ProcessListModel::updateProcessList(const QList<ProcessInfo*>& processes)
{
    replaceRecords(QList<QObject*>(processes.cbegin(), processes.cend()), true);
    // With row 3 selected and two new records, the selection is dropped and announced. While the
    // row exists, only the new record's flag is set and no signal is sent, even if another
    // application now sits there.
    if (m_selectedIndex < recordCount()) {
        if (isRow(m_selectedIndex))
            processAt(m_selectedIndex)->setIsSelected(true);
    } else {
        m_selectedIndex = -1;
        emit selectedProcessNameChanged();
    }
}

QHash<int, QByteArray> ProcessListModel::roleNames() const
{
    return {
        {ProcessNameRole, "processName"},
        {ProcessIconRole, "processIcon"},
        {IsSelectedRole, "isSelected"},
        {WindowCountRole, "windowCount"},
    };
}

QVariant ProcessListModel::recordData(int row, int role) const
{
    const ProcessInfo* process = processAt(row);
    switch (role) {
    case ProcessNameRole:
        return process->processName();
    case ProcessIconRole:
        // The icon is looked up by a window handle, because a process has no picture of its own.
        return KorvantaImageProvider::iconUrl(process->iconHwnd());
    case IsSelectedRole:
        return process->isSelected();
    case WindowCountRole:
        return process->windowCount();
    default:
        return {};
    }
}

QVariant ProcessListModel::keyOf(const QObject* record) const
{
    return static_cast<const ProcessInfo*>(record)->processName();
}

void ProcessListModel::markSelected(int row, bool selected)
{
    if (!isRow(row))
        return;
    processAt(row)->setIsSelected(selected);
    emit dataChanged(index(row), index(row), {IsSelectedRole});
}
