/*
 * Owns the listed windows and shows either all of them or those of the selected application.
 * m_windows holds every window, and m_visibleRows holds positions in it, one per row shown.
 * Adding, removing or renaming a window's process rebuilds the process list first and the visible
 * rows second; a selection change rebuilds only the rows. Pictures are passed to
 * KorvantaImageProvider under the window handle, and the roles return URLs for them.
 */
#include "sources/WindowListModel.h"

#include "sources/KorvantaImageProvider.h"

#include <QMap>

WindowListModel::WindowListModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_processListModel(new ProcessListModel(this))
{
    // A selection made by the user in the process list reaches the rows through this connection
    // alone.
    connect(m_processListModel, &ProcessListModel::selectedProcessNameChanged, this,
            &WindowListModel::onSelectedProcessChanged);
}

WindowListModel::~WindowListModel()
{
    // The process list is a child object and is destroyed only after this body, so clear can still
    // use it.
    clear();
}

bool WindowListModel::addWindow(WindowInfo* window)
{
    // A refused window stays the caller's; an accepted one is deleted by this model.
    if (!window || indexOfHwnd(window->hwnd()) >= 0)
        return false;
    storePictures(*window);
    m_windows.append(window);
    // The new window may stay hidden: it gets no row while another application is selected.
    regroupAndShow();
    emit totalWindowCountChanged();
    return true;
}

bool WindowListModel::removeWindow(qlonglong hwnd)
{
    const int position = indexOfHwnd(hwnd);
    if (position < 0)
        return false;
    if (KorvantaImageProvider* provider = KorvantaImageProvider::instance()) {
        provider->removeThumbnail(hwnd);
        provider->removeIcon(hwnd);
    }
    // Hidden from views first: a visible row must never point at a deleted window.
    beginResetModel();
    // The stored positions would also be wrong after the removal: taking position 1 of three moves
    // the window at 2 down to 1.
    m_visibleRows.clear();
    delete m_windows.takeAt(position);
    endResetModel();
    regroupAndShow();
    emit totalWindowCountChanged();
    return true;
}

bool WindowListModel::updateWindow(WindowInfo* window)
{
    // On failure, including null, the caller keeps the window; on success this model takes it
    // over.
    const int position = window ? indexOfHwnd(window->hwnd()) : -1;
    if (position < 0)
        return false;
    WindowInfo* listed = m_windows.at(position);
    storePictures(*window);
    // Compared before the copy below overwrites the old name.
    const bool processChanged = listed->processName() != window->processName();
    // The listed object itself may be passed in; it must then be neither copied onto itself nor
    // deleted.
    if (listed != window) {
        listed->copyFrom(*window);
        delete window;
    }
    // A new process name can change the groups, their counts and which rows are visible. Otherwise
    // one row is refreshed, and a window that is filtered out needs no notice.
    if (processChanged) {
        regroupAndShow();
    } else if (const int row = int(m_visibleRows.indexOf(position)); row >= 0) {
        // An empty role list tells views that every role may have changed.
        emit dataChanged(index(row), index(row), {});
    }
    return true;
}

void WindowListModel::clear()
{
    if (m_windows.isEmpty())
        return;
    if (KorvantaImageProvider* provider = KorvantaImageProvider::instance())
        provider->clear();
    beginResetModel();
    qDeleteAll(m_windows);
    m_windows.clear();
    m_visibleRows.clear();
    endResetModel();
    // Comes after the windows are gone: dropping a selection calls onSelectedProcessChanged, which
    // then walks an empty list.
    m_processListModel->clear();
    emit totalWindowCountChanged();
}

int WindowListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visibleRows.size());
}

QVariant WindowListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_visibleRows.size())
        return {};
    // A view's row goes through m_visibleRows: with positions 0 and 3 visible, row 1 is the window
    // at position 3.
    const WindowInfo* window = m_windows.at(m_visibleRows.at(index.row()));
    switch (role) {
    case WindowIdRole:
        return window->hwnd();
    case WindowNameRole:
        return window->title();
    case WindowXRole:
        return window->x();
    case WindowYRole:
        return window->y();
    case WindowGlobalXRole:
        return window->globalX();
    case WindowGlobalYRole:
        return window->globalY();
    case WindowWidthRole:
        return window->width();
    case WindowHeightRole:
        return window->height();
    case WindowThumbnailRole:
        return KorvantaImageProvider::thumbnailUrl(window->hwnd());
    case WindowIconRole:
        return KorvantaImageProvider::iconUrl(window->hwnd());
    case WindowProcessNameRole:
        return window->processName();
    case WindowClassNameRole:
        return window->className();
    case WindowScreenIndexRole:
        return window->screenIndex();
    default:
        return {};
    }
}

QHash<int, QByteArray> WindowListModel::roleNames() const
{
    return {
        {WindowIdRole, "windowId"},
        {WindowNameRole, "windowName"},
        {WindowXRole, "windowX"},
        {WindowYRole, "windowY"},
        {WindowGlobalXRole, "windowGlobalX"},
        {WindowGlobalYRole, "windowGlobalY"},
        {WindowWidthRole, "windowWidth"},
        {WindowHeightRole, "windowHeight"},
        {WindowThumbnailRole, "windowThumbnail"},
        {WindowIconRole, "windowIcon"},
        {WindowProcessNameRole, "windowProcessName"},
        {WindowClassNameRole, "windowClassName"},
        {WindowScreenIndexRole, "windowScreenIndex"},
    };
}

void WindowListModel::onSelectedProcessChanged()
{
    const QString selected = m_processListModel->selectedProcessName();
    beginResetModel();
    m_visibleRows.clear();
    for (int i = 0; i < m_windows.size(); ++i) {
        // No selection lets every window through, including those without a process name.
        if (selected.isEmpty() || m_windows.at(i)->processName() == selected)
            m_visibleRows.append(i);
    }
    endResetModel();
}

int WindowListModel::indexOfHwnd(qint64 hwnd) const
{
    for (int i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i)->hwnd() == hwnd)
            return i;
    }
    return -1;
}

void WindowListModel::storePictures(const WindowInfo& window)
{
    // Without a provider the pictures are skipped and the window is listed all the same.
    if (KorvantaImageProvider* provider = KorvantaImageProvider::instance()) {
        provider->updateThumbnail(window.hwnd(), window.thumbnail());
        provider->updateIcon(window.hwnd(), window.icon());
    }
}

void WindowListModel::regroupProcesses()
{
    // Remembered by name, because rows move: with b and d listed and d selected in row 1, a new a
    // makes the rows a, b, d. Row 1 is then b, and the loop below selects row 2.
    const QString remembered = m_processListModel->selectedProcessName();
    // A map orders the names by UTF-16 code units, upper case before lower case.
    QMap<QString, ProcessInfo*> byName;
    for (const WindowInfo* window : std::as_const(m_windows)) {
        const QString name = window->processName();
        // A window without a process name forms no group and is reachable only when no application
        // is selected.
        if (name.isEmpty())
            continue;
        if (ProcessInfo* process = byName.value(name)) {
            process->setWindowCount(process->windowCount() + 1);
            continue;
        }
        auto* process = new ProcessInfo();
        process->setProcessName(name);
        // The first window in list order lends the group its icon.
        process->setIconHwnd(window->hwnd());
        process->setWindowCount(1);
        byName.insert(name, process);
    }
    // The process list owns the records from here on; the map only keeps pointers to them.
    m_processListModel->updateProcessList(byName.values());
    if (remembered.isEmpty())
        return;
    // Values come in key order, as in the call above, so a position here is also the row in the
    // process list.
    const QList<ProcessInfo*> processes = byName.values();
    for (int row = 0; row < processes.size(); ++row) {
        if (processes.at(row)->processName() == remembered) {
            m_processListModel->selectProcess(row);
            return;
        }
    }
    // The selected application has no window left: show every window again rather than
    // quietly selecting whichever application moved onto its row.
    m_processListModel->clearSelection();
}

void WindowListModel::regroupAndShow()
{
    regroupProcesses();
    // Called directly because regrouping may leave the selection as it was and send no signal,
    // although the windows have changed. It must follow the regrouping, since it filters by the
    // selection settled there.
    onSelectedProcessChanged();
}
