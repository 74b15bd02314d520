/*
 * Hides the dock and the desktop icons through a DesktopSettings object and later restores them.
 * Each hide call reads the current setting, keeps it as the original and writes only when the part
 * is not hidden already. Each show call goes through the shared restore(), which writes the kept
 * value back only if this object had changed it. Every part has its own Switch, so the two can be
 * hidden and restored independently of each other.
 */
#include "recording/SystemController.h"

#include <QDebug>

#include <optional>

namespace {

// A switch's text as the platform prints it; nothing when it cannot be read.
std::optional<bool> parseSwitch(const QByteArray& output, const char* unreadableWarning)
{
    // Trimming and lower-casing come first, so output such as "True" with a trailing newline still
    // matches "true".
    const QString text = QString::fromUtf8(output).trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no"))
        return false;
    // Any other text, an empty one included, yields nothing and leaves the choice to the caller:
    // hideTaskbar() gives up, hideDesktopIcons() assumes the icons are shown.
    qWarning() << unreadableWarning << text;
    return std::nullopt;
}

} // namespace

SystemController::SystemController(QObject* parent)
    : SystemController(DesktopSettings::create(), parent)
{
}

// A null settings pointer falls back to DesktopSettings::create(), the source the other
// constructor uses.
SystemController::SystemController(std::unique_ptr<DesktopSettings> settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings ? std::move(settings) : DesktopSettings::create())
{
}

SystemController::~SystemController()
{
    // For a part that was never hidden the call does nothing, because restore() returns at its
    // first test.
    showTaskbar();
    showDesktopIcons();
}

void SystemController::hideTaskbar(int screenIndex)
{
    Q_UNUSED(screenIndex);
    if (m_taskbar.hidden) {
        qDebug() << "[SystemController][Linux] Dock 已处于隐藏状态";
        return;
    }
    if (!m_settings->hasTaskbar()) {
        qInfo() << "[SystemController][Linux] 此桌面没有 Dock 可隐藏";
        return;
    }
    QByteArray output;
    std::optional<bool> autoHide;
    if (m_settings->readTaskbarAutoHide(&output))
        autoHide = parseSwitch(output, "[SystemController][Linux] 无法解析 Dock autohide 值:");
    // Without a known value there would be nothing to restore to, so the dock is left as it is and
    // no flag is set.
    if (!autoHide) {
        qWarning() << "[SystemController][Linux] 读取 Dock autohide 失败";
        return;
    }
    // Kept only once: if the write below fails and the hide is tried again, the first reading
    // remains the original.
    if (!m_taskbar.stateSaved) {
        m_taskbar.stateSaved = true;
        m_taskbar.original = *autoHide;
    }
    // Marked as hidden so that repeated calls return early, but not as changed, so restore()
    // writes nothing.
    if (*autoHide) {
        m_taskbar.hidden = true;
        m_taskbar.changedByUs = false;
        qDebug() << "[SystemController][Linux] Dock 原本已自动隐藏，跳过系统修改";
        return;
    }
    if (!m_settings->setTaskbarAutoHide(true)) {
        qWarning() << "[SystemController][Linux] 写入 Dock autohide=true 失败";
        return;
    }
    // The flags are set only after the write succeeded; a failed write leaves nothing to put back.
    m_taskbar.hidden = true;
    m_taskbar.changedByUs = true;
    qDebug() << "[SystemController][Linux] Dock 已隐藏";
}

void SystemController::showTaskbar()
{
    restore(
        m_taskbar,
        [this](bool original) {
            if (m_settings->setTaskbarAutoHide(original))
                return true;
            qWarning() << "[SystemController][Linux] 恢复 Dock autohide 失败";
            return false;
        },
        "[SystemController][Linux] Dock 已按录制前状态恢复", "[SystemController][Linux] Dock 非本应用修改，无需恢复");
}

void SystemController::hideDesktopIcons()
{
    if (m_desktopIcons.hidden) {
        qDebug() << "[SystemController][Linux] 桌面图标已经处于隐藏状态";
        return;
    }
    if (!m_settings->hasDesktopIcons()) {
        qInfo() << "[SystemController][Linux] 此桌面没有可隐藏的桌面图标开关";
        return;
    }
    QByteArray output;
    std::optional<bool> shown;
    if (m_settings->readDesktopIconsShown(&output))
        shown = parseSwitch(output, "[SystemController][Linux] 无法解析 CreateDesktop 值:");
    // A desktop whose setting cannot be read counts as showing its icons.
    const bool visible = shown.value_or(true);
    // An unreadable setting is kept as true, so a later restore switches the icons on.
    if (!m_desktopIcons.stateSaved) {
        m_desktopIcons.stateSaved = true;
        m_desktopIcons.original = visible;
    }
    if (!shown) {
        qWarning() << "[SystemController][Linux] 读取 CreateDesktop 失败，按可见状态处理";
    } else if (!visible) {
        m_desktopIcons.hidden = true;
        m_desktopIcons.changedByUs = false;
        qDebug() << "[SystemController][Linux] 桌面图标原本已隐藏，跳过系统修改";
        return;
    }
    if (!m_settings->setDesktopIconsShown(false)) {
        qWarning() << "[SystemController][Linux] 写入 CreateDesktop=false 失败";
        return;
    }
    // Set before the refresh, because the setting is already written by now and has to be restored
    // even if the refresh fails.
    m_desktopIcons.hidden = true;
    m_desktopIcons.changedByUs = true;
    if (m_settings->refreshDesktop()) {
        qDebug() << "[SystemController][Linux] 桌面图标已隐藏";
    } else {
        qWarning() << "[SystemController][Linux] 重启 Finder 失败，桌面图标可能未立即隐藏";
        qWarning() << "[SystemController][Linux] 已记录恢复状态，将在后续恢复流程中重试";
    }
}

void SystemController::showDesktopIcons()
{
    restore(
        m_desktopIcons,
        [this](bool original) {
            if (!m_settings->setDesktopIconsShown(original)) {
                qWarning() << "[SystemController][Linux] 恢复 CreateDesktop 失败";
                return false;
            }
            // The value is written at this point, but returning false keeps the flags, so the next
            // try writes and refreshes again.
            if (!m_settings->refreshDesktop()) {
                qWarning() << "[SystemController][Linux] 重启 Finder 失败，桌面图标可能未立即恢复";
                return false;
            }
            return true;
        },
        "[SystemController][Linux] 桌面图标已按录制前状态恢复", "[SystemController][Linux] 桌面图标非本应用修改，无需恢复");
}

void SystemController::restore(Switch& part, const std::function<bool(bool)>& putBack, const char* restored,
                               const char* notOurs)
{
    if (!part.hidden && !part.changedByUs)
        return;
    // With no kept value there is nothing to write back, so only the flags are cleared.
    if (!part.stateSaved) {
        part.hidden = false;
        part.changedByUs = false;
        return;
    }
    if (part.changedByUs) {
        // On failure the flags stay, so the next restore (at the latest the destructor's) tries again.
        if (!putBack(part.original))
            return;
        qDebug() << restored;
    } else {
        qDebug() << notOurs;
    }
    // Clearing stateSaved as well makes the next hide read the setting afresh, so a change the
    // user made between two recordings becomes the new original.
    part.hidden = false;
    part.changedByUs = false;
    part.stateSaved = false;
}

void SystemController::bringWindowToFront(qlonglong windowHwnd)
{
    Q_UNUSED(windowHwnd);
    qWarning() << "窗口置顶功能仅支持 Windows 系统";
}
