#include "compose/NearestFrame.h"

#include <cmath>

namespace NearestFrame {

double halfIntervalMs(const AVStream* stream)
{
    if (!stream)
        return 0;
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    const double fps = av_q2d(rate);
    // Rates beyond what a recording holds are a container's guess, not an interval.
    if (fps < 1 || fps > 1000)
        return 0;
    return 500.0 / fps;
}

qint64 firstMomentMs(double ptsMs, double halfMs)
{
    auto moment = qint64(std::ceil(ptsMs - halfMs - kTieMs));
    while (!begun(ptsMs, double(moment), halfMs))
        ++moment;
    while (begun(ptsMs, double(moment - 1), halfMs))
        --moment;
    return moment;
}

} // namespace NearestFrame
