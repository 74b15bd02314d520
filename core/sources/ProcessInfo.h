/*
 * Describes one application as a QML-readable record. WindowListModel builds fresh records
 * whenever it regroups its windows, and ProcessListModel then owns them and sets their selection
 * flag.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One application of the window picker: the listed windows that share a process name.
class ProcessInfo : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString processName READ processName WRITE setProcessName NOTIFY processNameChanged)
    Q_PROPERTY(qint64 iconHwnd READ iconHwnd WRITE setIconHwnd NOTIFY iconHwndChanged)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(int windowCount READ windowCount WRITE setWindowCount NOTIFY windowCountChanged)

public:
    explicit ProcessInfo(QObject* parent = nullptr);

    QString processName() const { return m_processName; }
    void setProcessName(const QString& processName);
    // The window whose icon stands for the process.
    qint64 iconHwnd() const { return m_iconHwnd; }
    void setIconHwnd(qint64 iconHwnd);
    bool isSelected() const { return m_isSelected; }
    // Setting this does not move the selection; that goes through ProcessListModel::selectProcess.
    void setIsSelected(bool isSelected);
    int windowCount() const { return m_windowCount; }
    // Grouping starts this at 1 for the first window of a name and adds 1 for each further one.
    void setWindowCount(int windowCount);

signals:
    void processNameChanged();
    void iconHwndChanged();
    void isSelectedChanged();
    void windowCountChanged();

private:
    QString m_processName;
    // Zero until a window has been assigned.
    qint64 m_iconHwnd = 0;
    bool m_isSelected = false;
    int m_windowCount = 0;
};
