#pragma once

#include "capture/PixelBufferRef.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>

class ScreenCapture;

// The frames of a screen capture, taken on the test thread as the recording's consumers take
// them (queued, each deleted there): how many came, and the newest one's picture and place.
class CapturedFrames : public QObject
{
public:
    explicit CapturedFrames(ScreenCapture* capture);

    // Waits for that many more frames; true when they came.
    bool waitFor(int frames, int timeoutMs = 15000);
    // The newest picture as RGB32 (as grim's screenshots are); null before any.
    QImage picture() const;
    // The newest picture's middle pixel; invalid before any.
    QColor middle() const;

    int count() const { return m_count; }
    QRect geometry() const { return m_geometry; }
    PixelBufferRef last() const { return m_last; }

private:
    int m_count = 0;
    PixelBufferRef m_last;
    QRect m_geometry;
};
