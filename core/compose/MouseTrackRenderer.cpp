#include "compose/MouseTrackRenderer.h"

#include "compose/GPUClickEffectInfo.h"
#include "compose/GPUCompositor.h"
#include "compose/GPUMouseInfo.h"
#include "compose/LayerPlacement.h"
#include "project/MouseTrackReader.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using MouseTrack::MouseTrackData;
using MouseTrack::MouseTrackPoint;

namespace {
// How long a click effect lasts, in track milliseconds, both ends included: a click at 1000 is
// drawn from 1000 to 1600.
constexpr qint64 kClickEffectMs = 600;

bool isButtonDown(const MouseTrackPoint& p)
{
    return p.eventType == MouseTrack::MouseEvent_Down;
}

// Cursor-type code of the track to the compositor's cursor image kind.
quint8 cursorKindFor(int code)
{
    // The order differs from the track's codes: 11 and 12 become 13 and 14, 14 and 15 become 11
    // and 12, and 13 becomes 0. Codes outside 1 to 15 also give 0, so the table is never read out
    // of bounds.
    static const quint8 kinds[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 0, 11, 12};
    return code >= 1 && code <= 15 ? kinds[code] : 0;
}

double easeInOutCubic(double u)
{
    // The two halves meet at 0.5 and are flat at both ends: 0.25 gives 0.0625 and 0.75 gives
    // 0.9375.
    return u < 0.5 ? 4 * u * u * u : 0.5 * std::pow(2 * u - 2, 3) + 1;
}

// Adds the button bits of every button-down point in [from, to] and sets pressed.
void markPresses(const QList<MouseTrackPoint>& points, qsizetype from, qsizetype to,
                 MouseTrackPoint& out)
{
    // Both ends are included and limited to the list. Bits are only added, so whatever the point
    // already carried stays.
    for (qsizetype i = std::max<qsizetype>(from, 0); i <= to && i < points.size(); ++i) {
        if (isButtonDown(points[i])) {
            out.flags |= MouseTrackPoint::kFlagButtonHeld;
            out.button = qint8(out.button | points[i].button);
        }
    }
}

// Index of the last point with t <= time (points non-empty, time inside the track).
qsizetype lastAtOrBefore(const QList<MouseTrackPoint>& points, qint64 time)
{
    // The points must be sorted by time. Among equal stamps the last wins: for times 0, 10, 10, 20
    // and time 10 the search stops at index 3 and the result is 2.
    auto it = std::upper_bound(points.begin(), points.end(), time,
                               [](qint64 v, const MouseTrackPoint& p) { return v < p.t; });
    return std::max<qsizetype>(0, (it - points.begin()) - 1);
}
}

MouseTrackRenderer::~MouseTrackRenderer()
{
    cleanup();
}

// Drops the loaded data only; the time offsets and drawing settings keep their values.
void MouseTrackRenderer::cleanup()
{
    tracks.clear();
    clicks.clear();
}

bool MouseTrackRenderer::loadMouseTrackData(RecordMetadata* project)
{
    if (!project)
        return false;
    clicks.clear();
    cursorInPicture = project->cursorInPicture();
    const QMap<int, QString> paths = project->mouseTrackPaths();
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        QString path = it.value();
        if (QDir::isRelativePath(path))
            path = QDir(project->assetsDir()).filePath(path);
        MouseTrack::MouseTrackReader reader;
        std::unique_ptr<MouseTrackData> track = reader.read(path);
        if (!track)
            continue;
        if (!track->points.isEmpty())
            qDebug() << "[MouseTrack] 屏" << it.key() << "点数:" << track->points.size()
                     << "首帧:" << track->points.first().t << "ms 末帧:" << track->points.last().t
                     << "ms";
        QList<Click> screenClicks;
        for (const MouseTrackPoint& p : std::as_const(track->points)) {
            if (isButtonDown(p) && (p.button & MouseTrack::MouseButton_Left))
                screenClicks.append(Click{p.x, p.y, p.t});
        }
        clicks.insert(it.key(), screenClicks);
        tracks[it.key()] = std::move(track);
    }
    return !tracks.empty();
}

void MouseTrackRenderer::calculateTimestampOffsets(const Sources& sources,
                                                   const QList<LayerSnapshot>& layers)
{
    // The first layer of type 0 names the screen whose track sets the start; without one, screen 0
    // is used.
    int screenIndex = 0;
    for (const LayerSnapshot& layer : layers) {
        if (layer.layerType == 0) {
            screenIndex = layer.screenIndex;
            break;
        }
    }
    trackStartMs = 0;
    auto track = tracks.find(screenIndex);
    if (track != tracks.end() && !track->second->points.isEmpty()
        && track->second->points.first().t > 0)
        trackStartMs = track->second->points.first().t;
    // Finds the earliest positive first stamp among sources that belong to a screen. Zero means
    // none found yet: stamps of 40, 0 and 25 give 25.
    videoStartMs = 0;
    for (const auto& source : sources) {
        if (source && source->snapshot.screenIndex >= 0 && source->firstPtsMs > 0
            && (videoStartMs == 0 || source->firstPtsMs < videoStartMs))
            videoStartMs = source->firstPtsMs;
    }
    if (trackStartMs || videoStartMs)
        qDebug() << "[MouseTrack] 时间戳同步 轨迹偏移:" << trackStartMs << "ms 视频PTS:"
                 << videoStartMs << "ms";
}

qint64 MouseTrackRenderer::trackTimeFor(qint64 s) const
{
    // With a video start of 200 and a track start of 50, source time 1000 becomes 850. Times
    // before the video start are held at the track start.
    const qint64 fromVideo = videoStartMs >= 1 ? std::max<qint64>(s - videoStartMs, 0) : s;
    return fromVideo + std::max<qint64>(trackStartMs, 0);
}

MouseTrackPoint MouseTrackRenderer::interpolateMousePosition(const MouseTrackData* track, qint64 t)
{
    // Without samples the result is a default point marked visible, so it passes the callers'
    // visibility test.
    if (!track || track->points.isEmpty()) {
        MouseTrackPoint p;
        p.flags = MouseTrackPoint::kFlagVisible;
        return p;
    }
    const QList<MouseTrackPoint>& points = track->points;
    // Outside the track the first or last sample stands unchanged, so the search below only sees
    // times strictly inside it.
    if (t <= points.first().t)
        return points.first();
    if (t >= points.last().t)
        return points.last();
    const qsizetype ia = lastAtOrBefore(points, t);
    const qsizetype ib = std::min(ia + 1, points.size() - 1);
    const MouseTrackPoint& a = points[ia];
    const MouseTrackPoint& b = points[ib];
    // Equal stamps would make the division below divide by zero.
    if (a.t == b.t)
        return a;
    // Only the position is blended. The cursor type and other flags come from the earlier sample
    // until the next one is reached.
    MouseTrackPoint out = a;
    const double f = double(t - a.t) / double(b.t - a.t);
    // Fractions are cut towards zero: halfway between 10 and 13 gives 11.
    out.x = qint16(std::trunc(a.x + (b.x - a.x) * f));
    out.y = qint16(std::trunc(a.y + (b.y - a.y) * f));
    out.wheel = 0;
    // The later sample counts too, so a press stamped 116 already shows at 108 when the sample
    // before it is at 100.
    markPresses(points, ia, ib, out);
    return out;
}

MouseTrackPoint MouseTrackRenderer::interpolateMousePositionSmooth(const MouseTrackData* track,
                                                                   qint64 t, int windowMs)
{
    // A window below one millisecond turns smoothing off and leaves plain linear interpolation.
    if (windowMs < 1 || !track || track->points.isEmpty())
        return interpolateMousePosition(track, t);
    const QList<MouseTrackPoint>& points = track->points;
    const qint64 first = points.first().t;
    const qint64 last = points.last().t;
    if (t <= first)
        return points.first();
    if (t >= last)
        return points.last();
    // Windows lie on a fixed grid starting at the first sample. With a first stamp of 40, a window
    // of 100 and t of 250, the window is 240 to 340, u is 0.1 and the eased value 0.004.
    // Neighbouring windows share an edge position, so the path has no jumps, though the motion
    // slows at each edge.
    const qint64 s0 = first + windowMs * ((t - first) / windowMs);
    // The final window is cut short at the last sample, so u still reaches 1 there.
    const qint64 s1 = std::min<qint64>(s0 + windowMs, last);
    const MouseTrackPoint p0 = interpolateMousePosition(track, s0);
    const MouseTrackPoint p1 = interpolateMousePosition(track, s1);
    const double u = s1 == s0 ? 0.0 : double(t - s0) / double(s1 - s0);
    const double e = easeInOutCubic(u);
    // Visibility and cursor type are those at the window's start, so a change inside the window
    // shows from the next one.
    MouseTrackPoint out = p0;
    out.x = qint16(std::trunc(p0.x + (p1.x - p0.x) * e));
    out.y = qint16(std::trunc(p0.y + (p1.y - p0.y) * e));
    // A press anywhere in the window marks the whole window as pressed, so a click shorter than
    // the window is still seen.
    const qsizetype from = lastAtOrBefore(points, s0);
    const qsizetype to = lastAtOrBefore(points, s1);
    markPresses(points, from, to, out);
    return out;
}

QPointF MouseTrackRenderer::getNormalizedMousePosition(int screenIndex, qint64 t) const
{
    auto it = tracks.find(screenIndex);
    if (it == tracks.end() || it->second->header.width == 0 || it->second->header.height == 0)
        return {0.5, 0.5};
    const MouseTrackData& track = *it->second;
    // Uses the same smoothing as the renderers, so the position agrees with the cursor they draw.
    const MouseTrackPoint p = interpolateMousePositionSmooth(&track, t, smoothingMs);
    if (!(p.flags & MouseTrackPoint::kFlagVisible))
        return {0.5, 0.5};
    // Samples can lie beyond the screen's edges: x of 2000 on a width of 1920 gives 1.
    return {std::clamp(double(p.x) / track.header.width, 0.0, 1.0),
            std::clamp(double(p.y) / track.header.height, 0.0, 1.0)};
}

MouseTrackRenderer::LayerPlacement MouseTrackRenderer::screenLayerPlacement(
    const LayerSnapshot& layer, int contentWidth, int contentHeight) const
{
    const LayerPlacement own{layer.geometry.topLeft(),
                             QPointF(layer.geometry.width(), layer.geometry.height())};
    // Only layers of type 0 are fitted to the canvas by aspect ratio; others stay at their own
    // geometry.
    if (layer.layerType != 0)
        return own;
    int cw = contentWidth, ch = contentHeight;
    // A cropped layer is fitted by the crop's proportions, since only that part of the content is
    // shown.
    if (::LayerPlacement::isRegionValid(layer.sourceRegion)) {
        cw = layer.sourceRegion.width();
        ch = layer.sourceRegion.height();
    }
    if (cw < 1 || ch < 1 || canvasSize.height() < 1)
        return own;
    const QRectF fitted = ::LayerPlacement::fitContent(double(cw) / ch, canvasSize, canvasPadding);
    return {fitted.topLeft(), QPointF(fitted.width(), fitted.height())};
}

QPointF MouseTrackRenderer::pointInLayer(const LayerSnapshot& layer, double x, double y,
                                         int trackWidth, int trackHeight)
{
    const QRect& r = layer.sourceRegion;
    // With a crop, the fraction is relative to the crop: x of 500 in a region starting at 400 and
    // 200 wide gives 0.5. Points outside the crop fall outside 0 to 1, which the renderers use to
    // skip them. The uncropped case needs a track size above zero, which the callers ensure.
    if (::LayerPlacement::isRegionValid(r))
        return {(x - r.left()) / r.width(), (y - r.top()) / r.height()};
    return {x / trackWidth, y / trackHeight};
}

// Where several sources share a screen, the first in the list wins. The pointer is borrowed and
// lasts only as long as the list keeps that source.
const VideoSourceInfo* MouseTrackRenderer::firstSourceOfScreen(const Sources& sources, int screenIndex)
{
    for (const auto& source : sources) {
        if (source && source->snapshot.screenIndex == screenIndex)
            return source.get();
    }
    return nullptr;
}

void MouseTrackRenderer::renderMouseCursorGPU(qint64 sourceTimeMs, const Sources& sources,
                                              const QMap<int, float>& zoomFactors,
                                              const QMap<int, QPointF>& zoomCenters)
{
    if (tracks.empty() || !compositor || cursorInPicture)
        return;
    const qint64 t = trackTimeFor(sourceTimeMs);
    auto toCanvas = [](QPointF p, double Z, QPointF C, const LayerPlacement& place, QPointF* q) {
        *q = QPointF((p.x() - C.x()) * Z + 0.5, (p.y() - C.y()) * Z + 0.5);
        return QPointF(q->x() * place.size.x() + place.origin.x(),
                       q->y() * place.size.y() + place.origin.y());
    };
    if (clickEffectType != 0) {
        for (auto it = clicks.constBegin(); it != clicks.constEnd(); ++it) {
            auto track = tracks.find(it.key());
            if (it->isEmpty() || track == tracks.end())
                continue;
            const auto& header = track->second->header;
            const VideoSourceInfo* source = firstSourceOfScreen(sources, it.key());
            if (header.width < 1 || header.height < 1 || !source || !source->snapshot.isVisible)
                continue;
            const LayerPlacement place = screenLayerPlacement(source->snapshot, header.width, header.height);
            const double Z = zoomFactors.value(it.key(), 1.f);
            const QPointF C = zoomCenters.value(it.key(), QPointF(0.5, 0.5));
            for (const Click& click : *it) {
                const qint64 age = t - click.t;
                if (age < 0 || age > kClickEffectMs)
                    continue;
                const QPointF p = pointInLayer(source->snapshot, click.x, click.y, header.width, header.height);
                if (p.x() < 0 || p.x() > 1 || p.y() < 0 || p.y() > 1)
                    continue;
                QPointF q;
                const QPointF pos = toCanvas(p, Z, C, place, &q);
                compositor->renderClickEffect(GPUClickEffectInfo{float(pos.x()), float(pos.y()),
                                                                 float(age) / kClickEffectMs,
                                                                 clickEffectType});
            }
        }
    }
    for (const auto& [screen, track] : tracks) {
        const MouseTrackPoint point = interpolateMousePositionSmooth(track.get(), t, smoothingMs);
        if (!(point.flags & MouseTrackPoint::kFlagVisible))
            continue;
        const VideoSourceInfo* source = firstSourceOfScreen(sources, screen);
        const int tw = track->header.width, th = track->header.height;
        if (!source || !source->snapshot.isVisible || tw < 1 || th < 1)
            continue;
        const QPointF p = pointInLayer(source->snapshot, point.x, point.y, tw, th);
        if (p.x() < 0 || p.x() > 1 || p.y() < 0 || p.y() > 1)
            continue;
        const LayerPlacement place = screenLayerPlacement(source->snapshot, tw, th);
        const double Z = zoomFactors.value(screen, 1.f);
        const QPointF C = zoomCenters.value(screen, QPointF(0.5, 0.5));
        QPointF q;
        const QPointF pos = toCanvas(p, Z, C, place, &q);
        if (q.x() < 0 || q.x() > 1 || q.y() < 0 || q.y() > 1)
            continue;
        const double k = std::clamp(std::min(canvasSize.width() * place.size.x() / tw,
                                             canvasSize.height() * place.size.y() / th), 0.5, 2.0)
            * cursorScale;
        GPUMouseInfo mouse;
        mouse.x = float(pos.x());
        mouse.y = float(pos.y());
        mouse.scale = float(k);
        mouse.pressed = (point.flags & MouseTrackPoint::kFlagButtonHeld)
            || (point.button & (MouseTrack::MouseButton_Left | MouseTrack::MouseButton_Right));
        mouse.leftButton = !(point.button & MouseTrack::MouseButton_Right);
        mouse.visible = true;
        mouse.cursorType = Z > 1 ? cursorKindFor(point.cursorType) : 0;
        compositor->renderMouse(mouse);
    }
}

void MouseTrackRenderer::renderMouseCursor(QImage& image, qint64 sourceTimeMs, const Sources& sources)
{
    if (tracks.empty() || image.isNull() || cursorInPicture)
        return;
    const qint64 t = trackTimeFor(sourceTimeMs);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [screen, track] : tracks) {
        const MouseTrackPoint point = interpolateMousePositionSmooth(track.get(), t, smoothingMs);
        if (!(point.flags & MouseTrackPoint::kFlagVisible))
            continue;
        const VideoSourceInfo* source = firstSourceOfScreen(sources, screen);
        if (!source || !source->snapshot.isVisible)
            continue;
        int cw = track->header.width, ch = track->header.height;
        if (cw < 1 || ch < 1) {
            if (source->image.isNull())
                continue;
            cw = source->image.width();
            ch = source->image.height();
        }
        const QPointF p = pointInLayer(source->snapshot, point.x, point.y, cw, ch);
        if (p.x() < 0 || p.x() > 1 || p.y() < 0 || p.y() > 1)
            continue;
        const LayerPlacement place = screenLayerPlacement(source->snapshot, cw, ch);
        const QPointF P((p.x() * place.size.x() + place.origin.x()) * image.width(),
                        (p.y() * place.size.y() + place.origin.y()) * image.height());
        const double k = cursorScale
            * std::clamp(std::min(image.width() * place.size.x() / cw,
                                  image.height() * place.size.y() / ch), 0.5, 2.0);
        const double s = 20 * k;
        if ((point.flags & MouseTrackPoint::kFlagButtonHeld)
            || (point.button & (MouseTrack::MouseButton_Left | MouseTrack::MouseButton_Right))) {
            const QColor base = (point.button & MouseTrack::MouseButton_Right) ? QColor(100, 100, 255)
                                                                               : QColor(255, 100, 100);
            QRadialGradient gradient(P, s);
            QColor c = base;
            c.setAlpha(150);
            gradient.setColorAt(0, c);
            c.setAlpha(80);
            gradient.setColorAt(0.5, c);
            c.setAlpha(0);
            gradient.setColorAt(1, c);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawEllipse(P, s, s);
        }
        QPolygonF arrow;
        for (const QPointF& v : {QPointF(0, 0), QPointF(0, 1), QPointF(0.25, 0.8), QPointF(0.4, 1.2),
                                 QPointF(0.55, 1.15), QPointF(0.4, 0.75), QPointF(0.7, 0.75)})
            arrow << P + v * s;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawPolygon(arrow.translated(k, k));
        painter.setPen(QPen(Qt::black, 1.5 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::white);
        painter.drawPolygon(arrow);
    }
}
