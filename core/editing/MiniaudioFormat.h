#pragma once

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <miniaudio.h>

namespace Utils {
// miniaudio's sample format for an FFmpeg one; unknown (with a message) when it has none.
ma_format toMaFormat(AVSampleFormat format);
}
