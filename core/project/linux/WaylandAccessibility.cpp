/*
 * Answers the permission question by actually opening the folder's event nodes, and logs a hint
 * when none opens.
 */
#include "project/linux/WaylandAccessibility.h"

#include "project/linux/EvdevDeviceFolder.h"

#include <QDebug>

#include <mutex>

namespace MouseTrack {

bool WaylandAccessibility::granted(const QString& deviceFolder)
{
    return EvdevDeviceFolder::anyReadable(deviceFolder);
}

bool WaylandAccessibility::request(const QString& deviceFolder)
{
    const bool readable = granted(deviceFolder);
    // One flag for the whole process: later refusals are silent, even for another folder, but
    // still return false.
    static std::once_flag told;
    if (!readable) {
        std::call_once(told, [&] {
            qWarning().noquote() << "[Mouse][Wayland] 无法读取" << deviceFolder
                                 << "下的输入设备，录制中的点击不会生成缩放。请把用户加入 input 组"
                                    "（sudo usermod -aG input $USER）并重新登录";
        });
    }
    return readable;
}

} // namespace MouseTrack
