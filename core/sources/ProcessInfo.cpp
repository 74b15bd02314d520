/*
 * Stores the values of one application row, passing each new value with its change signal to
 * assignProperty.
 */
#include "sources/ProcessInfo.h"

#include "project/PropertyAssign.h"

ProcessInfo::ProcessInfo(QObject* parent)
    : QObject(parent)
{
}

void ProcessInfo::setProcessName(const QString& processName)
{
    assignProperty(this, m_processName, processName, &ProcessInfo::processNameChanged);
}

void ProcessInfo::setIconHwnd(qint64 iconHwnd) { assignProperty(this, m_iconHwnd, iconHwnd, &ProcessInfo::iconHwndChanged); }
// Changes this record alone; ProcessListModel keeps the flag in step with its selected row.
void ProcessInfo::setIsSelected(bool isSelected) { assignProperty(this, m_isSelected, isSelected, &ProcessInfo::isSelectedChanged); }

void ProcessInfo::setWindowCount(int windowCount)
{
    assignProperty(this, m_windowCount, windowCount, &ProcessInfo::windowCountChanged);
}
