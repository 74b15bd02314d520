#include "compose/UniformBuilder.h"

#include "compose/GPUFrame.h"
#include "compose/GPULayerInfo.h"

#include <algorithm>
#include <cmath>

namespace {
void setTexelSize(TransformUniforms& u, float width, float height)
{
    u.texelSize[0] = width >= 1 ? 1.f / width : 0.f;
    u.texelSize[1] = height >= 1 ? 1.f / height : 0.f;
}
}

void UniformBuilder::setPlacement(TransformUniforms& u, const QRectF& rect, float rotationDegrees)
{
    const float w = float(rect.width());
    const float h = float(rect.height());
    const float angle = -rotationDegrees * float(M_PI) / 180.f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // T x R x S, column-major.
    float* m = u.transform;
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    m[0] = c * w;
    m[1] = s * w;
    m[4] = -s * h;
    m[5] = c * h;
    m[10] = 1;
    m[12] = float(2 * rect.x() + rect.width() - 1);
    m[13] = float(1 - 2 * rect.y() - rect.height());
    m[15] = 1;
}

TransformUniforms UniformBuilder::forRect(const QRectF& rect)
{
    TransformUniforms u;
    setPlacement(u, rect, 0);
    u.opacity = 1;
    u.zoomCenter[0] = 0.5f;
    u.zoomCenter[1] = 0.5f;
    u.zoomFactor = 1;
    return u;
}

TransformUniforms UniformBuilder::forLayer(const GPULayerInfo& layer, const GPUFrame& frame,
                                           const QSize& bufferSize)
{
    TransformUniforms u;
    setPlacement(u, layer.rect, layer.rotation);
    u.opacity = layer.opacity;
    u.zoomCenter[0] = float(layer.zoomCenter.x());
    u.zoomCenter[1] = float(layer.zoomCenter.y());
    u.zoomFactor = layer.zoomFactor;
    u.blurAmount = layer.blurAmount;
    setTexelSize(u, float(bufferSize.width()), float(bufferSize.height()));
    u.motionBlurDir[0] = float(layer.motionBlurDir.x());
    u.motionBlurDir[1] = float(layer.motionBlurDir.y());
    u.motionBlurAmount = layer.motionBlurAmount;
    u.cornerRadius = float(layer.cornerRadius);
    u.cornerRectRatio = layer.cornerRectRatio;
    u.mirrorHorizontal = layer.mirrorHorizontal ? 1.f : 0.f;

    const QRectF& r = layer.sourceRegion;
    const bool regionSet = r.width() > 0 && r.height() > 0;
    QRectF region = regionSet ? r : QRectF();
    if (frame.width != bufferSize.width() || frame.height != bufferSize.height()) {
        // Only the picture part of a larger allocation is ever shown.
        const double kx = bufferSize.width() > 0 ? double(frame.width) / bufferSize.width() : 1;
        const double ky = bufferSize.height() > 0 ? double(frame.height) / bufferSize.height() : 1;
        region = regionSet ? QRectF(r.x() * kx, r.y() * ky, r.width() * kx, r.height() * ky)
                           : QRectF(0, 0, kx, ky);
    }
    u.sourceRegion[0] = float(region.x());
    u.sourceRegion[1] = float(region.y());
    u.sourceRegion[2] = float(region.width());
    u.sourceRegion[3] = float(region.height());
    return u;
}

QRect UniformBuilder::opaqueInterior(const GPULayerInfo& layer, const TransformUniforms& u,
                                    bool opaqueSource, const QSize& output)
{
    if (!opaqueSource || layer.rotation != 0 || layer.opacity < 1 || output.isEmpty())
        return {};
    if (std::fabs(u.zoomFactor - 1.f) >= 0.0001f) {
        // The sampled point runs over centre +- half the region / zoom; outside the picture
        // the layer is clear.
        if (u.zoomFactor <= 0)
            return {};
        const bool regionSet = u.sourceRegion[2] > 0.0001f && u.sourceRegion[3] > 0.0001f;
        for (int axis = 0; axis < 2; ++axis) {
            const double origin = regionSet ? u.sourceRegion[axis] : 0;
            const double extent = regionSet ? u.sourceRegion[2 + axis] : 1;
            const double centre = origin + u.zoomCenter[axis] * extent;
            const double half = 0.5 * extent / u.zoomFactor;
            if (centre - half < 0 || centre + half > 1)
                return {};
        }
    }
    const double W = output.width();
    const double H = output.height();
    const double left = layer.rect.left() * W, right = layer.rect.right() * W;
    const double top = layer.rect.top() * H, bottom = layer.rect.bottom() * H;
    // The rounded corners take r of the height and r / aspect of the width at each end.
    double insetX = 0, insetY = 0;
    if (u.cornerRadius > 0.001f && u.cornerRectRatio > 0) {
        const double w = u.cornerRectRatio;
        const double r = w > 1 ? u.cornerRadius * 0.5 : u.cornerRadius * w * 0.5;
        insetX = r / w * (right - left);
        insetY = r * (bottom - top);
    }
    // Two pixels more on every side keep rounding at the quad's edge out.
    const int x0 = std::max(0, int(std::ceil(left + insetX)) + 2);
    const int x1 = std::min(output.width(), int(std::floor(right - insetX)) - 2);
    const int y0 = std::max(0, int(std::ceil(top + insetY)) + 2);
    const int y1 = std::min(output.height(), int(std::floor(bottom - insetY)) - 2);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

namespace {
// The span [lo, hi] along one axis (0 across, 1 down) of the picture that the layer program's
// taps reach, for the points it samples at all; false when it cannot be told.
bool tapSpan(const TransformUniforms& u, int axis, double& lo, double& hi)
{
    // The sampled point over the quad, as the layer program works it out.
    const bool regionSet = u.sourceRegion[2] > 0.0001f && u.sourceRegion[3] > 0.0001f;
    const double origin = regionSet ? u.sourceRegion[axis] : 0;
    const double extent = regionSet ? u.sourceRegion[2 + axis] : 1;
    lo = origin;
    hi = origin + extent;
    const double centre = regionSet ? origin + u.zoomCenter[axis] * extent : u.zoomCenter[axis];
    if (std::fabs(u.zoomFactor - 1.f) >= 0.0001f) {
        if (!(std::fabs(u.zoomFactor) > 1e-6))
            return false;
        const double middle = origin + 0.5 * extent;
        const double a = centre + (lo - middle) / u.zoomFactor;
        const double b = centre + (hi - middle) / u.zoomFactor;
        lo = std::min(a, b);
        hi = std::max(a, b);
    }
    // Points outside the picture are not sampled.
    lo = std::max(lo, 0.0);
    hi = std::min(hi, 1.0);
    if (u.motionBlurAmount > 0.001f) {
        const double reach = std::fabs(u.motionBlurDir[axis]) * u.motionBlurAmount * 0.15 * 0.5;
        lo -= reach;
        hi += reach;
    } else if (u.blurAmount > 0.001f) {
        // Taps run along the line to the centre, at most blur * 0.05 of the distance.
        const double k = u.blurAmount * 0.1 * 0.5;
        const double reach = k * std::max(std::fabs(lo - centre), std::fabs(hi - centre));
        lo -= reach;
        hi += reach;
    }
    return std::isfinite(lo) && std::isfinite(hi);
}
} // namespace

QRect UniformBuilder::sampledTexels(const TransformUniforms& u, const QSize& buffer)
{
    const QRect all(QPoint(0, 0), buffer);
    int first[2], end[2];
    for (int axis = 0; axis < 2; ++axis) {
        const int texels = axis ? buffer.height() : buffer.width();
        double lo = 0, hi = 1;
        if (!tapSpan(u, axis, lo, hi))
            return all;
        // Linear filtering reads the texel before and after; two more keep rounding out.
        first[axis] = std::clamp(int(std::floor(std::max(lo, 0.0) * texels - 0.5)) - 2, 0, texels);
        end[axis] = std::clamp(int(std::floor(std::min(hi, 1.0) * texels - 0.5)) + 4, 0, texels);
        if (end[axis] <= first[axis])
            return {};
    }
    return QRect(QPoint(first[0], first[1]), QPoint(end[0] - 1, end[1] - 1));
}

bool UniformBuilder::blurTapsInside(const TransformUniforms& u)
{
    // A margin far above float rounding: a tap just outside must never be taken for one inside.
    constexpr double kMargin = 1e-4;
    for (int axis = 0; axis < 2; ++axis) {
        double lo = 0, hi = 1;
        if (!tapSpan(u, axis, lo, hi) || lo < kMargin || hi > 1 - kMargin)
            return false;
    }
    return true;
}

bool UniformBuilder::forShadow(const GPULayerInfo& layer, TransformUniforms& out)
{
    const double b = layer.shadowBlur;
    const double sw = layer.rect.width() + 2 * b;
    const double sh = layer.rect.height() + 2 * b;
    if (sw <= 0 || sh <= 0)
        return false;
    out = TransformUniforms();
    setPlacement(out, QRectF(layer.rect.x() - b + layer.shadowOffsetX,
                             layer.rect.y() - b + layer.shadowOffsetY, sw, sh), 0);
    out.opacity = layer.shadowOpacity;
    out.cornerRadius = float(layer.cornerRadius);
    out.zoomFactor = layer.cornerRectRatio; // the layer's aspect, for the rounded box
    out.cornerRectRatio = float(sw / sh);
    out.shadowBlurU = float(b / sw);
    out.shadowBlurV = float(b / sh);
    return true;
}

TransformUniforms UniformBuilder::forCrop(const GPUFrame& frame, const QRectF& region)
{
    TransformUniforms u = forRect(QRectF(0, 0, 1, 1));
    setTexelSize(u, float(frame.width), float(frame.height));
    u.cornerRectRatio = 1;
    u.sourceRegion[0] = float(region.x());
    u.sourceRegion[1] = float(region.y());
    u.sourceRegion[2] = float(region.width());
    u.sourceRegion[3] = float(region.height());
    return u;
}
