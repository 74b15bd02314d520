/*
 * Keeps the settings of a screen capture and signals their changes; showing a border does nothing
 * here, and starting a chosen window always fails.
 */
#include "capture/ScreenCapture.h"

#include "capture/FrameData.h"

#include <QDebug>
#include <QtGlobal>

ScreenCapture::ScreenCapture(QObject* parent)
    : QObject(parent)
{
}

void ScreenCapture::setLayerId(const QString& layerId)
{
    if (m_layerId == layerId)
        return;
    m_layerId = layerId;
    emit layerIdChanged();
}

void ScreenCapture::setCaptureFps(int fps)
{
    const int clamped = qBound(kMinFps, fps, kMaxFps);
    // Compared after clamping, so repeating an out-of-range rate emits nothing.
    if (m_captureFps == clamped)
        return;
    m_captureFps = clamped;
    emit captureFpsChanged();
}

void ScreenCapture::alignFrameGrid(std::chrono::steady_clock::time_point origin)
{
    m_frameGridOrigin = origin;
    // Emitted even for an unchanged origin, unlike the setters above.
    emit frameGridOriginChanged();
}

void ScreenCapture::setBorderVisible(bool visible)
{
    Q_UNUSED(visible);
}

bool ScreenCapture::startChosenWindow(QString layerId)
{
    Q_UNUSED(layerId);
    const QString text = QStringLiteral("此桌面由程序列出窗口，请按窗口句柄启动单窗口捕获");
    qWarning() << "[Screen] 单窗口捕获启动失败:" << text;
    emit captureFailed(text);
    return false;
}
