/*
 * Maps FFmpeg sample formats to miniaudio's with one switch; formats without a counterpart are
 * logged and give ma_format_unknown.
 */
#include "editing/MiniaudioFormat.h"

#include <QDebug>

ma_format Utils::toMaFormat(AVSampleFormat format)
{
    switch (format) {
    case AV_SAMPLE_FMT_U8:
        return ma_format_u8;
    case AV_SAMPLE_FMT_S16:
        return ma_format_s16;
    case AV_SAMPLE_FMT_S32:
        return ma_format_s32;
    case AV_SAMPLE_FMT_FLT:
        return ma_format_f32;
    // Planar data keeps each channel apart, while f32 expects interleaved samples.
    case AV_SAMPLE_FMT_FLTP:
        qWarning() << "[Audio] FLTP(planar) 不完全支持，可能失真，建议用 FLT/S16";
        return ma_format_f32;
    default: {
        const char* name = av_get_sample_fmt_name(format);
        qCritical() << "[Audio] 不支持的采样格式:" << (name ? name : "none");
        return ma_format_unknown;
    }
    }
}
