#pragma once

#include "capture/PixelBufferRef.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>

#include <atomic>
#include <mutex>

class ScreenCapture;

// The frames of a screen capture, taken on the capture's thread as the recording takes them
// (each deleted there): how many came, and the newest one's picture and place.
class CapturedFrames : public QObject
{
public:
    explicit CapturedFrames(ScreenCapture* capture);
    ~CapturedFrames() override;

    // Waits for that many more frames; true when they came.
    bool waitFor(int frames, int timeoutMs = 15000);
    // The newest picture as RGB32 (as grim's screenshots are); null before any.
    QImage picture() const;
    // The newest picture's middle pixel; invalid before any.
    QColor middle() const;

    int count() const { return m_count.load(); }
    QRect geometry() const;
    PixelBufferRef last() const;

private:
    QMetaObject::Connection m_connection;
    std::atomic<int> m_count{0};
    mutable std::mutex m_mutex;
    PixelBufferRef m_last;
    QRect m_geometry;
};
