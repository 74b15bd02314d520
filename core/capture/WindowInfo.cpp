/*
 * Stores a window's properties and announces changes by signal. Most setters go through assign(),
 * which stays silent when the value is the same; the two pictures are announced on every set.
 */
#include "capture/WindowInfo.h"

WindowInfo::WindowInfo()
    : QObject(nullptr)
{
}

void WindowInfo::copyFrom(const WindowInfo& other)
{
    // The setters emit as they go, so a slot connected directly to titleChanged still reads the
    // old position and size here. The id is left out, so this record keeps its own.
    setTitle(other.m_title);
    setX(other.m_x);
    setY(other.m_y);
    setGlobalX(other.m_globalX);
    setGlobalY(other.m_globalY);
    setWidth(other.m_width);
    setHeight(other.m_height);
    setThumbnail(other.m_thumbnail);
    setIcon(other.m_icon);
    setProcessName(other.m_processName);
    setClassName(other.m_className);
    setScreenIndex(other.m_screenIndex);
}

// Defined here rather than in the header because its callers are the setters below.
template<typename T>
void WindowInfo::assign(T& member, const T& value, void (WindowInfo::*changed)())
{
    if (member == value)
        return;
    // Stored before the signal goes out, so a directly connected slot reads the new value through
    // the getter.
    member = value;
    (this->*changed)();
}

void WindowInfo::setTitle(const QString& title) { assign(m_title, title, &WindowInfo::titleChanged); }
void WindowInfo::setHwnd(qint64 hwnd) { assign(m_hwnd, hwnd, &WindowInfo::hwndChanged); }
void WindowInfo::setX(int x) { assign(m_x, x, &WindowInfo::xChanged); }
void WindowInfo::setY(int y) { assign(m_y, y, &WindowInfo::yChanged); }
void WindowInfo::setGlobalX(int globalX) { assign(m_globalX, globalX, &WindowInfo::globalXChanged); }
void WindowInfo::setGlobalY(int globalY) { assign(m_globalY, globalY, &WindowInfo::globalYChanged); }
void WindowInfo::setWidth(int width) { assign(m_width, width, &WindowInfo::widthChanged); }
void WindowInfo::setHeight(int height) { assign(m_height, height, &WindowInfo::heightChanged); }
void WindowInfo::setProcessName(const QString& processName) { assign(m_processName, processName, &WindowInfo::processNameChanged); }
void WindowInfo::setClassName(const QString& className) { assign(m_className, className, &WindowInfo::classNameChanged); }
void WindowInfo::setScreenIndex(int screenIndex) { assign(m_screenIndex, screenIndex, &WindowInfo::screenIndexChanged); }

// Pictures are not compared: a new picture of the same window is still news.
void WindowInfo::setThumbnail(const QImage& thumbnail)
{
    m_thumbnail = thumbnail;
    emit thumbnailChanged();
}

void WindowInfo::setIcon(const QImage& icon)
{
    m_icon = icon;
    emit iconChanged();
}
