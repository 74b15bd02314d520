#pragma once

#include "capture/CaptureStream.h"
#include "capture/ScreenSnapshot.h"

#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

struct DisplayStreamRequest
{
    QString screenName; // the Qt screen's name, matched to the platform's display by name
    QSize outputSize;
    int fps = 30;
    QSet<quint32> excludedWindows;
    QList<ScreenSnapshot> screens; // Qt's screens as the start found them, screenName among them
};

struct WindowStreamRequest
{
    quint32 windowId = 0; // 0: the platform lets the user choose the window
    QSize outputSize;
    int fps = 30;
};

// Makes the platform streams of a screen capture. The calls run on capture workers, never
// on the GUI thread.
class CaptureStreamFactory
{
public:
    virtual ~CaptureStreamFactory() = default;

    virtual std::unique_ptr<CaptureStream> createDisplayStream(const DisplayStreamRequest& request) = 0;
    // The rectangle of a window that can be captured, in desktop coordinates; nothing when the
    // window is gone or not shown, with the reason in error.
    virtual std::optional<QRect> windowGeometry(quint32 windowId, CaptureStreamError* error) = 0;
    virtual std::unique_ptr<CaptureStream> createWindowStream(const WindowStreamRequest& request) = 0;
};
