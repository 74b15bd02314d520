/*
 * Turns an FFmpeg error code into text, with a fixed text when av_strerror finds none.
 */
#include "compose/FFmpegErrorText.h"

extern "C" {
#include <libavutil/error.h>
}

QString Utils::ff_err_to_str(int error)
{
    char text[64] = {};
    if (av_strerror(error, text, sizeof(text)) < 0)
        return QStringLiteral("Unkown ffmpeg error");
    return QString::fromUtf8(text);
}
