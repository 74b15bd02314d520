#pragma once

#include "sources/ProcessListModel.h"
#include "capture/WindowInfo.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The windows of the picker, one card per window, narrowed to the windows of the process
// selected in its process list. It owns the windows and hands their pictures to the image
// provider under the window id; its rows give QML the provider's URLs.
class WindowListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ProcessListModel* processListModel READ processListModel CONSTANT)
    Q_PROPERTY(int totalWindowCount READ totalWindowCount NOTIFY totalWindowCountChanged)

public:
    enum WindowListModelRoles {
        WindowIdRole = Qt::UserRole + 1,
        WindowNameRole,
        WindowXRole,
        WindowYRole,
        WindowGlobalXRole,
        WindowGlobalYRole,
        WindowWidthRole,
        WindowHeightRole,
        WindowThumbnailRole,
        WindowIconRole,
        WindowProcessNameRole,
        WindowClassNameRole,
        WindowScreenIndexRole,
    };
    Q_ENUM(WindowListModelRoles)

    explicit WindowListModel(QObject* parent = nullptr);
    ~WindowListModel() override;

    ProcessListModel* processListModel() const { return m_processListModel; }
    // Every window, whatever the filter.
    int totalWindowCount() const { return int(m_windows.size()); }

    // Takes the window over; refuses a null one and one whose id is listed.
    Q_INVOKABLE bool addWindow(WindowInfo* window);
    Q_INVOKABLE bool removeWindow(qlonglong hwnd);
    // Copies a new record of a listed window into the listed one and deletes the new record.
    Q_INVOKABLE bool updateWindow(WindowInfo* window);
    Q_INVOKABLE void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void onSelectedProcessChanged();

signals:
    void totalWindowCountChanged();

private:
    int indexOfHwnd(qint64 hwnd) const;
    void storePictures(const WindowInfo& window);
    void regroupProcesses();
    void regroupAndShow();

    QList<WindowInfo*> m_windows;
    // Row r shows m_windows[m_visibleRows[r]].
    QList<int> m_visibleRows;
    ProcessListModel* m_processListModel;
};
