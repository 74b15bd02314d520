#include "compose/NearestFrame.h"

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

} // namespace NearestFrame
