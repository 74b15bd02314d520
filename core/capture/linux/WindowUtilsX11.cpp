#include "WindowUtilsX11.h"

#include "CaptureGeometry.h"
#include "CompositeWindowStack.h"
#include "EwmhWindowList.h"
#include "ProcessInfo.h"
#include "ScreenSnapshot.h"
#include "WindowInfo.h"
#include "XcbConnection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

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

const QString& ownExecutableFolder()
{
    static const QString folder = containingFolder(QCoreApplication::applicationFilePath());
    return folder;
}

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
    return !folder.isEmpty() && !ownExecutableFolder().isEmpty()
        && folder.compare(ownExecutableFolder(), Qt::CaseInsensitive) == 0;
}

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
    const qint64 ownPid = qint64(getpid());
    SampleLog samples;
    QList<WindowInfo*> result;
    d.raw = int(windows.size());

    for (const EwmhWindowList::Window& window : windows) {
        const QString executable = ProcessInfo::executablePath(window.pid);
        const QString owner = window.pid > 0 ? ProcessInfo::name(window.pid) : QString();
        const QRect& rect = window.rect;
        const auto skip = [&](int& counter, const char* reason, const QString& title) {
            ++counter;
            samples.add(reason, owner, title, rect);
        };
        if (window.id == 0) {
            skip(d.skipWindowId, "window_id", window.title);
            continue;
        }
        if (window.systemChrome) {
            skip(d.skipOwner, "owner", window.title);
            continue;
        }
        if (rect.width() <= kMinSide || rect.height() <= kMinSide) {
            skip(d.skipBounds, "bounds", window.title);
            continue;
        }
        if (window.pid == ownPid) {
            skip(d.skipSelfProcess, "self_or_sibling_app", window.title);
            continue;
        }
        if (window.pid > 0 && isOwnOrSiblingApplication(owner, window.windowClass, executable)) {
            skip(d.skipSiblingApp, "self_or_sibling_app", window.title);
            continue;
        }

        auto* info = new WindowInfo();
        info->setHwnd(qint64(window.id));
        const QString processName = !owner.isEmpty()
            ? owner
            : QStringLiteral("PID %1").arg(window.pid > 0 ? window.pid : qint64(window.id));
        info->setProcessName(processName);
        info->setTitle(window.title.isEmpty() ? processName : window.title);
        info->setClassName(QStringLiteral("X11Window"));
        info->setGlobalX(rect.x());
        info->setGlobalY(rect.y());
        info->setWidth(rect.width());
        info->setHeight(rect.height());
        const int screenIndex = CaptureGeometry::largestOverlapIndex(rect, screens);
        info->setScreenIndex(screenIndex);
        const QPoint origin = screenIndex >= 0 ? screens.at(screenIndex).topLeft() : QPoint(0, 0);
        info->setX(rect.x() - origin.x());
        info->setY(rect.y() - origin.y());
        info->setIcon(EwmhWindowList::icon(*connection, window.id));

        const QImage picture = stack ? stack->windowImage(window.id) : QImage();
        if (picture.isNull()) {
            skip(d.skipMissingThumbnail, "missing_thumbnail", info->title());
            delete info;
            continue;
        }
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
