#pragma once

#include "compose/ZoomAnimationResult.h"
#include "project/ZoomEvent.h"

#include <QList>
#include <QPointF>

// Turns the zoom events into zoom, centre and blur for one screen layer: zoom in towards the
// pointer, follow it near the edge of the visible window while zoomed, zoom out. Stateful: the
// follow movement depends on the previous call. Coordinates are fractions of the layer's content.
class ScreenZoomAnimator
{
public:
    struct Config {
        qint64 enterDurationMs = 660;
        qint64 exitDurationMs = 660;
        float maxBlur = 0.5f;
        qint64 followDurationMs = 618;
        float edgeThreshold = 0.1f;
        float motionBlurScale = 0.05f;
        float followSpeed = 0.8f; // used clamped to 0.1..10
    };

    Config config;

    ZoomAnimationResult calculate(qint64 timeMs, const QList<ZoomEvent>& zoomEvents,
                                  QPointF mousePos, QPointF exitMousePos);
    void reset();

    static QPointF calculateClampedCenter(QPointF point, float zoom);
    bool isMouseNearEdge(QPointF mouse, QPointF center, float zoom) const;
    static float calculateBlur(float progress, float maximum);
    static bool isValidZoomAnimationResult(const ZoomAnimationResult& result);

private:
    ZoomAnimationResult follow(qint64 timeMs, QPointF mousePos, float zoom);

    QPointF m_currentCenter{0.5, 0.5};
    QPointF m_followTarget{0.5, 0.5};
    bool m_isFollowing = false;
    qint64 m_lastUpdateMs = 0;
    bool m_exitStarted = false;
    QPointF m_exitStartCenter{0.5, 0.5};
    QPointF m_exitStartMouse{0.5, 0.5};
};
