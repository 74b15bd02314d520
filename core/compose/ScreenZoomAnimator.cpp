/*
 * Works out zoom, centre and blur for a moment in time from the first listed event whose span,
 * exit move included, holds that time. calculate() handles the enter and exit moves itself and
 * leaves the stretch between them to follow(). The phases share m_currentCenter: entering writes
 * it, following moves it on, and the exit starts from it. A result thus depends on earlier calls,
 * which need to come in time order.
 */
#include "compose/ScreenZoomAnimator.h"

#include <algorithm>
#include <cmath>

void ScreenZoomAnimator::reset()
{
    m_currentCenter = QPointF(0.5, 0.5);
    m_followTarget = QPointF(0.5, 0.5);
    m_isFollowing = false;
    m_lastUpdateMs = 0;
    m_exitStarted = false;
    m_exitStartCenter = QPointF(0.5, 0.5);
    m_exitStartMouse = QPointF(0.5, 0.5);
}

// Keeps the visible window, 1 / zoom of the picture wide, inside the picture. At zoom 2 half is
// 0.25, so a point at 0.9 gives a centre of 0.75.
QPointF ScreenZoomAnimator::calculateClampedCenter(QPointF point, float zoom)
{
    const double half = 0.5 / zoom;
    auto clampOne = [half](double v) {
        // Below zoom 1 the low bound would exceed the high one, which std::clamp does not allow.
        return half >= 0.5 ? 0.5 : std::clamp(v, half, 1.0 - half);
    };
    return QPointF(clampOne(point.x()), clampOne(point.y()));
}

bool ScreenZoomAnimator::isMouseNearEdge(QPointF mouse, QPointF center, float zoom) const
{
    const double h = 0.5 / zoom;
    const double left = center.x() - h, right = center.x() + h;
    const double top = center.y() - h, bottom = center.y() + h;
    if (mouse.x() < left || mouse.x() > right || mouse.y() < top || mouse.y() > bottom)
        return true;
    // The margin is a share of the window: at zoom 2 with a threshold of 0.1 it is 0.05 of the
    // picture.
    const double margin = 2 * h * config.edgeThreshold;
    return mouse.x() - left < margin || right - mouse.x() < margin || mouse.y() - top < margin
        || bottom - mouse.y() < margin;
}

float ScreenZoomAnimator::calculateBlur(float progress, float maximum)
{
    return float(std::sin(progress * M_PI)) * maximum;
}

bool ScreenZoomAnimator::isValidZoomAnimationResult(const ZoomAnimationResult& result)
{
    const double x = result.center.x();
    const double y = result.center.y();
    return std::isfinite(x) && std::isfinite(y) && x >= -1 && x <= 1 && y >= -1 && y <= 1;
}

ZoomAnimationResult ScreenZoomAnimator::calculate(qint64 t, const QList<ZoomEvent>& zoomEvents,
                                                  QPointF mousePos, QPointF exitMousePos)
{
    const ZoomEvent* event = nullptr;
    for (const ZoomEvent& e : zoomEvents) {
        if (e.startMs() < 0 || t < e.startMs())
            continue;
        // A negative end leaves the event open, so it never reaches its exit.
        if (e.endMs() >= 0 && t > e.endMs() + config.exitDurationMs)
            continue;
        event = &e;
        break;
    }
    if (!event)
        return {};

    const float Z = float(std::max(event->zooms(), 1.0));
    const QPointF P = mousePos;
    const qint64 sinceStart = t - event->startMs();
    ZoomAnimationResult result;

    if (sinceStart < config.enterDurationMs) {
        const double p = std::clamp(double(sinceStart) / double(config.enterDurationMs), 0.0, 1.0);
        const double e = 1 - std::pow(1 - p, 3);
        const double z = 1 + (Z - 1) * e;
        // S is where the pointer's picture point appears on screen; it slides from P to its place
        // at full zoom, and the centre follows from it. With P.x 0.9, Z 2 and e 0.5: S1 is 0.8, S
        // 0.85, z 1.5 and the centre about 0.667, so the window just touches the picture's right
        // edge.
        const QPointF C1 = calculateClampedCenter(P, Z);
        const QPointF S1 = Z * (P - C1) + QPointF(0.5, 0.5);
        const QPointF S = P + e * (S1 - P);
        result.zoom = float(z);
        result.center = P - (S - QPointF(0.5, 0.5)) / std::max(z, 0.001);
        result.blur = float(config.maxBlur * (e < 0.2 ? e / 0.2 : 1 - (e - 0.2) / 0.8));
        m_currentCenter = result.center;
        m_lastUpdateMs = t;
        m_isFollowing = false;
        m_exitStarted = false;
        return result;
    }

    if (event->endMs() < 0 || t < event->endMs()) {
        m_exitStarted = false;
        return follow(t, P, Z);
    }

    const qint64 d = t - event->endMs();
    if (d >= config.exitDurationMs)
        return {};
    // Centre and pointer are frozen on the first exit call, so later pointer moves cannot bend the
    // path back to the full picture.
    if (!m_exitStarted) {
        m_exitStartCenter = m_currentCenter;
        m_exitStartMouse = exitMousePos;
        m_exitStarted = true;
    }
    const double m = double(d) / double(config.exitDurationMs);
    const double o = m < 0.5 ? 2 * m * m : 1 - (2 - 2 * m) * (2 - 2 * m) / 2;
    const double z = Z + (1 - Z) * o;
    const QPointF M = m_exitStartMouse;
    const QPointF S0 = Z * (M - m_exitStartCenter) + QPointF(0.5, 0.5);
    const QPointF S = S0 + o * (M - S0);
    result.zoom = float(z);
    result.center = M - (S - QPointF(0.5, 0.5)) / std::max(z, 0.001);
    result.blur = calculateBlur(float(m), config.maxBlur);
    m_isFollowing = false;
    return result;
}

ZoomAnimationResult ScreenZoomAnimator::follow(qint64 t, QPointF P, float Z)
{
    ZoomAnimationResult result;
    result.zoom = Z;
    const qint64 dt = t - m_lastUpdateMs;
    m_lastUpdateMs = t;
    if (isMouseNearEdge(P, m_currentCenter, Z)) {
        m_followTarget = calculateClampedCenter(P, Z);
        m_isFollowing = true;
    }
    if (!m_isFollowing) {
        result.center = m_currentCenter;
        return result;
    }
    const QPointF v = m_followTarget - m_currentCenter;
    const double r = std::hypot(v.x(), v.y());
    // Close enough to snap; this also keeps v / r below from dividing by zero.
    if (r < 0.001) {
        m_isFollowing = false;
        m_currentCenter = m_followTarget;
    } else {
        const double k = std::clamp(double(config.followSpeed), 0.1, 10.0);
        // After a pause, a seek or a repeated time, a nominal 16 ms step stands in, so the centre
        // does not jump.
        const double step = dt >= 1 && dt <= 100 ? double(dt) : 16.0;
        // Exponential approach: 16 ms at speed 0.8 over 618 ms covers about 6 % of the remaining
        // way.
        m_currentCenter += v * (1 - std::exp(-3 * step * k / double(config.followDurationMs)));
        result.motionBlurDir = v / r;
        result.motionBlurAmount = float(std::min(10 * r, 1.0) * config.motionBlurScale);
    }
    result.center = m_currentCenter;
    return result;
}
