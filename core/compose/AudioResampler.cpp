/*
 * Converts decoded frames to one channel layout, sample format and rate with libswresample. init
 * configures the context and remembers the output side, and resampleFrame then turns each input
 * frame into a newly allocated one. The context keeps samples between calls, so the frames of one
 * stream have to be passed in order.
 */
#include "compose/AudioResampler.h"

#include "compose/FFmpegErrorText.h"

#include <QDebug>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
QString describe(const AVChannelLayout* layout)
{
    char text[128] = {};
    av_channel_layout_describe(layout, text, sizeof(text));
    return QString::fromUtf8(text);
}

QString formatName(int format)
{
    const char* name = av_get_sample_fmt_name(AVSampleFormat(format));
    return QString::fromUtf8(name ? name : "none");
}
}

AudioResampler::~AudioResampler()
{
    swr_free(&m_swrCtx);
    av_channel_layout_uninit(&m_outLayout);
}

// May be called again: the old context and layout are released first.
bool AudioResampler::init(const AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate,
                          const AVChannelLayout* outLayout, AVSampleFormat outFormat, int outRate)
{
    av_channel_layout_uninit(&m_outLayout);
    av_channel_layout_copy(&m_outLayout, outLayout);
    m_outFormat = outFormat;
    m_outRate = outRate;
    swr_free(&m_swrCtx);
    m_swrCtx = swr_alloc();
    if (!m_swrCtx) {
        qCritical() << "swr_alloc fail";
        return false;
    }
    // swr_init reads these options, so all of them have to be set before it.
    av_opt_set_chlayout(m_swrCtx, "in_chlayout", inLayout, 0);
    av_opt_set_int(m_swrCtx, "in_sample_rate", inRate, 0);
    av_opt_set_sample_fmt(m_swrCtx, "in_sample_fmt", inFormat, 0);
    av_opt_set_chlayout(m_swrCtx, "out_chlayout", outLayout, 0);
    av_opt_set_int(m_swrCtx, "out_sample_rate", outRate, 0);
    av_opt_set_sample_fmt(m_swrCtx, "out_sample_fmt", outFormat, 0);
    const int ret = swr_init(m_swrCtx);
    if (ret < 0) {
        qCritical().noquote() << "swr_init fail, error: " + Utils::ff_err_to_str(ret);
        // Leaves m_swrCtx null, which makes resampleFrame refuse to work instead of using a
        // half-configured context.
        swr_free(&m_swrCtx);
        return false;
    }
    qInfo().noquote() << "[AudioResampler] 已初始化 in:" << describe(inLayout) << formatName(inFormat) << inRate
                      << " out:" << describe(outLayout) << formatName(outFormat) << outRate;
    return true;
}

// The caller owns the returned frame and in is left unchanged. Null means nothing could be
// produced.
AVFrame* AudioResampler::resampleFrame(const AVFrame* in)
{
    if (!m_swrCtx) {
        qCritical() << "m_swrCtx is null, can not resample";
        return nullptr;
    }
    // An upper limit for the output: samples still held from earlier calls plus the new ones,
    // rounded up. With 16 held and 1024 new at 44100 Hz, 1040 become at most 1132 at 48000 Hz.
    const int count = int(av_rescale_rnd(swr_get_delay(m_swrCtx, in->sample_rate) + in->nb_samples, m_outRate,
                                         in->sample_rate, AV_ROUND_UP));
    if (count < 1) {
        qCritical() << "swr_get_delay fail";
        return nullptr;
    }
    AVFrame* out = av_frame_alloc();
    if (!out) {
        qCritical() << "av_frame_alloc fail";
        return nullptr;
    }
    out->sample_rate = m_outRate;
    out->format = m_outFormat;
    av_channel_layout_copy(&out->ch_layout, &m_outLayout);
    out->nb_samples = count;
    int ret = av_frame_get_buffer(out, 0);
    if (ret < 0) {
        qCritical().noquote() << "av_frame_get_buffer fail, error: " + Utils::ff_err_to_str(ret);
        av_frame_free(&out);
        return nullptr;
    }
    // extended_data also reaches planar channels beyond the eight that data can hold.
    ret = swr_convert(m_swrCtx, out->data, count, const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
    if (ret < 0) {
        qCritical().noquote() << "swr_convert fail, err: " + Utils::ff_err_to_str(ret);
        av_frame_free(&out);
        return nullptr;
    }
    // Fewer samples than the buffer holds may come out, so the frame is cut to the real count.
    out->nb_samples = ret;
    // in->pts has to count samples at the input rate: 44100 at 44100 Hz becomes 48000 at 48000 Hz.
    // A missing pts stays missing.
    out->pts = in->pts == AV_NOPTS_VALUE
        ? AV_NOPTS_VALUE
        : av_rescale_q(in->pts, AVRational{1, in->sample_rate}, AVRational{1, m_outRate});
    return out;
}
