/*
 * Lists the top-level windows a user can pick and finds those under the pointer or a point, over X
 * connections opened here. Each lookup starts from the EWMH window list; two of them wrap an entry
 * in ListedWindow, which adds the owner from /proc, decides whether the window can be picked and
 * fills the WindowInfo record. The full list adds an icon and a picture to each record and counts
 * the reason for each window left out. The two point lookups walk the same list backwards, from
 * the front window to the rear one.
 */
#include "capture/linux/WindowUtilsX11.h"

#include "capture/CaptureGeometry.h"
#include "capture/linux/CompositeWindowStack.h"
#include "capture/linux/EwmhWindowList.h"
#include "capture/linux/ProcessLookup.h"
#include "capture/ScreenSnapshot.h"
#include "capture/WindowInfo.h"
#include "capture/linux/XcbConnection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

#include <unistd.h>

namespace {
constexpr int kMaxSampleLines = 5;

// The folder that holds path, cleaned and absolute; empty for an empty path.
QString containingFolder(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absolutePath());
}

// Worked out once and kept, even when empty, so the application object must exist before the first
// call; without it Qt returns no path and no program would count as a sibling.
const QString& ownExecutableFolder()
{
    static const QString folder = containingFolder(QCoreApplication::applicationFilePath());
    return folder;
}

// One instance serves one enumeration, and its limit is shared by all reasons: the sixth window
// left out is still counted by the caller but no longer logged.
class SampleLog
{
public:
    void add(const char* reason, const QString& owner, const QString& title, const QRect& rect)
    {
        if (m_written++ >= kMaxSampleLines)
            return;
        qWarning() << "[WindowUtilsX11] 过滤样本 reason=" << reason << "owner=" << owner << "title=" << title
                   << "rect=" << rect;
    }

private:
    int m_written = 0;
};
}

bool WindowUtilsX11::isOwnOrSiblingApplication(const QString& ownerName, const QString& windowClass,
                                                const QString& executablePath)
{
    const QStringList names = {ownerName, windowClass, QFileInfo(executablePath).completeBaseName()};
    bool namesMatch = false;
    for (const QString& name : names) {
        const QString lower = name.toLower();
        if (lower.contains(QLatin1String("korvanta")) || lower.contains(QLatin1String("brisvale")))
            namesMatch = true;
    }
    if (!namesMatch)
        return false;
    // Linux programs come without bundles: the executable's folder is the place.
    const QString folder = containingFolder(executablePath);
    // Two unknown folders would compare as equal, so an empty one on either side means no.
    return !folder.isEmpty() && !ownExecutableFolder().isEmpty()
        && folder.compare(ownExecutableFolder(), Qt::CaseInsensitive) == 0;
}

namespace {
enum class Skip { None, WindowId, Owner, Bounds, SelfProcess, SiblingApp };

// One listed window with what /proc tells of its owner.
struct ListedWindow
{
    explicit ListedWindow(const EwmhWindowList::Window& window)
        : window(window)
        , executable(ProcessLookup::executablePath(window.pid))
        , owner(window.pid > 0 ? ProcessLookup::name(window.pid) : QString())
    {
    }

    // Without a pid there is no owner to look up, so such a window does not count as own, whatever
    // its class says.
    bool isOwn() const
    {
        return window.pid == qint64(getpid())
            || (window.pid > 0 && WindowUtilsX11::isOwnOrSiblingApplication(owner, window.windowClass, executable));
    }

    // Why the window cannot be picked, the rules in the order the diagnostics count them.
    Skip skip() const
    {
        if (window.id == 0)
            return Skip::WindowId;
        if (window.systemChrome)
            return Skip::Owner;
        // A side of exactly 40 is still too small here, 41 passes. getWindowRectsAt, by contrast,
        // keeps a side equal to its limit.
        if (window.rect.width() <= WindowUtilsX11::kMinSide || window.rect.height() <= WindowUtilsX11::kMinSide)
            return Skip::Bounds;
        if (window.pid == qint64(getpid()))
            return Skip::SelfProcess;
        // isOwn also covers this process, which the test above has already taken, so what is left
        // here is a sibling program.
        if (isOwn())
            return Skip::SiblingApp;
        return Skip::None;
    }

    // The record without pictures.
    WindowInfo* describe(const QList<QRect>& screens) const
    {
        auto* info = new WindowInfo();
        info->setHwnd(qint64(window.id));
        // The name is not left empty: without an owner it becomes PID 4242, for example, or
        // carries the window id where no pid is known.
        const QString processName = !owner.isEmpty()
            ? owner
            : QStringLiteral("PID %1").arg(window.pid > 0 ? window.pid : qint64(window.id));
        info->setProcessName(processName);
        info->setTitle(window.title.isEmpty() ? processName : window.title);
        info->setClassName(QStringLiteral("X11Window"));
        const QRect& rect = window.rect;
        info->setGlobalX(rect.x());
        info->setGlobalY(rect.y());
        info->setWidth(rect.width());
        info->setHeight(rect.height());
        // The position is given twice, in root coordinates and relative to the screen the window
        // overlaps most: at x 2000, with that screen starting at 1920, X is 80. With a negative
        // index the origin is 0,0 and both positions are the same.
        const int screenIndex = CaptureGeometry::largestOverlapIndex(rect, screens);
        info->setScreenIndex(screenIndex);
        const QPoint origin = screenIndex >= 0 ? screens.at(screenIndex).topLeft() : QPoint(0, 0);
        info->setX(rect.x() - origin.x());
        info->setY(rect.y() - origin.y());
        return info;
    }

    // A reference, not a copy: the list the window came from must outlive this object. Both
    // callers keep their vector until they are done with it.
    const EwmhWindowList::Window& window;
    const QString executable;
    const QString owner;
};
}

// Each listed window ends either in exactly one skip counter or in the result, so raw equals kept
// plus all the skip counts. The caller's diagnostics are reset first, so numbers from an earlier
// call do not add up.
QList<WindowInfo*> WindowUtilsX11::getAvailableWindows(WindowEnumerationDiagnostics* diagnostics)
{
    WindowEnumerationDiagnostics local;
    WindowEnumerationDiagnostics& d = diagnostics ? *diagnostics : local;
    d = WindowEnumerationDiagnostics();
    d.usedScreenCaptureKit = true;
    d.attempted = true;
    d.offscreenEnabled = true;

    QString error;
    const std::shared_ptr<XcbConnection> connection = XcbConnection::open(&error);
    if (!connection) {
        d.failed = true;
        d.errorText = error.isEmpty() ? QStringLiteral("X11 未返回可共享内容") : error;
        qWarning() << "[WindowUtilsX11] X11 窗口枚举失败:" << (diagnostics ? d.errorText : QStringLiteral("unknown"));
        return {};
    }
    // Redirected while we take the pictures, so covered windows show their own pixels.
    const std::unique_ptr<CompositeWindowStack> stack = CompositeWindowStack::create(connection, &error);
    const std::vector<EwmhWindowList::Window> windows = EwmhWindowList::windows(*connection);
    const QList<QRect> screens = ScreenSnapshot::geometries(ScreenSnapshot::current());
    SampleLog samples;
    QList<WindowInfo*> result;
    d.raw = int(windows.size());

    for (const EwmhWindowList::Window& window : windows) {
        const ListedWindow listed(window);
        const auto skip = [&](int& counter, const char* reason, const QString& title) {
            ++counter;
            samples.add(reason, listed.owner, title, window.rect);
        };
        switch (listed.skip()) {
        case Skip::WindowId:
            skip(d.skipWindowId, "window_id", window.title);
            continue;
        case Skip::Owner:
            skip(d.skipOwner, "owner", window.title);
            continue;
        case Skip::Bounds:
            skip(d.skipBounds, "bounds", window.title);
            continue;
        case Skip::SelfProcess:
            skip(d.skipSelfProcess, "self_or_sibling_app", window.title);
            continue;
        case Skip::SiblingApp:
            skip(d.skipSiblingApp, "self_or_sibling_app", window.title);
            continue;
        case Skip::None:
            break;
        }

        WindowInfo* info = listed.describe(screens);
        info->setIcon(EwmhWindowList::icon(*connection, window.id));
        // Without a stack there are no pictures, so each window that passed the rules is counted
        // as missing its thumbnail and the list comes back empty.
        const QImage picture = stack ? stack->windowImage(window.id) : QImage();
        if (picture.isNull()) {
            skip(d.skipMissingThumbnail, "missing_thumbnail", info->title());
            // The record has no parent and has not been handed over, so it has to be deleted here.
            delete info;
            continue;
        }
        // Fits into 400x300 with its shape kept: 1920x1080 becomes 400x225.
        info->setThumbnail(picture.scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        result.append(info);
    }

    d.kept = int(result.size());
    qInfo() << "[WindowUtilsX11] X11 窗口枚举统计 raw=" << d.raw << "kept=" << (diagnostics ? d.kept : 0)
            << "skipOwner=" << (diagnostics ? d.skipOwner : 0) << "skipBounds=" << (diagnostics ? d.skipBounds : 0)
            << "skipWindowId=" << (diagnostics ? d.skipWindowId : 0)
            << "skipSelfProcess=" << (diagnostics ? d.skipSelfProcess : 0)
            << "skipSiblingApp=" << (diagnostics ? d.skipSiblingApp : 0)
            << "skipMissingThumbnail=" << (diagnostics ? d.skipMissingThumbnail : 0) << "offscreenEnabled=true";
    return result;
}

WindowInfo* WindowUtilsX11::getWindowInfoAtCursor()
{
    // Asked several times a second: one connection serves every lookup.
    static std::shared_ptr<XcbConnection> connection;
    // Limits the warning to one for the life of the program; each later call still tries to
    // connect.
    static bool warned = false;
    if (!connection || connection->hasError()) {
        QString error;
        connection = XcbConnection::open(&error);
        if (!connection) {
            if (!warned)
                qWarning() << "[WindowUtilsX11] 无法连接 X 服务器，取不到指针下的窗口:" << error;
            warned = true;
            return nullptr;
        }
    }
    xcb_connection_t* c = connection->get();
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, connection->root()), nullptr);
    if (!reply)
        return nullptr;
    const QPoint pointer(reply->root_x, reply->root_y);
    std::free(reply);

    const std::vector<EwmhWindowList::Window> windows = EwmhWindowList::windows(*connection);
    // The list runs from bottom to top, so going backwards meets the front window first.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (!it->viewable || !it->frameRect().contains(pointer))
            continue;
        const ListedWindow listed(*it);
        // This program's own windows (the picking overlay) are looked through.
        if (listed.isOwn())
            continue;
        // The first window that is not our own decides. A panel or a too small window in front
        // gives null rather than the window it covers.
        if (listed.skip() != Skip::None)
            return nullptr;
        return listed.describe(ScreenSnapshot::geometries(ScreenSnapshot::current()));
    }
    return nullptr;
}

QList<QRect> WindowUtilsX11::getWindowRectsAt(const QPoint& point, int minSide)
{
    QString error;
    const std::shared_ptr<XcbConnection> connection = XcbConnection::open(&error);
    if (!connection) {
        qWarning() << "[WindowUtilsX11] 无法连接 X 服务器，取不到该点下的窗口:" << error;
        return {};
    }
    QList<QRect> result;
    const std::vector<EwmhWindowList::Window> windows = EwmhWindowList::windows(*connection);
    const qint64 ownPid = qint64(getpid());
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        const QRect frame = it->frameRect();
        // The owner is tested by pid alone here, without the name and folder rule: windows of
        // sibling programs stay in the result.
        if (it->id == 0 || !it->viewable || it->systemChrome || it->pid == ownPid || !frame.contains(point))
            continue;
        // The size rule looks at the window itself, as the window list does.
        if (it->rect.width() < minSide || it->rect.height() < minSide)
            continue;
        result.append(frame);
    }
    return result;
}
