#include "project/linux/X11Accessibility.h"

#include <QDebug>

#include <mutex>

namespace MouseTrack {

bool X11Accessibility::granted()
{
    static std::once_flag logged;
    std::call_once(logged, [] {
        qInfo() << "[Mouse][X11] X11 没有辅助功能权限，视为已授权；光标样式取自 XFixes 光标名";
    });
    return true;
}

bool X11Accessibility::request()
{
    // Nothing to ask for: X11 lets every client read the pointer and the cursor.
    return granted();
}

} // namespace MouseTrack
