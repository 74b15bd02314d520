/*
 * Opens a media file, picks its first video stream and readies a libavcodec decoder for it, on
 * VAAPI if the configuration asks for hardware and otherwise, or when that attempt fails, on the
 * processor. init drives the sequence: open the container, probe the streams, choose one, then
 * open a codec. Both decoder paths share the same members, so the hardware attempt has to leave
 * the codec context and device reference null before the software path fills them. close releases
 * everything and also serves as the clean-up for failures once the container is open.
 */
#include "compose/VideoDecoder.h"

#include "compose/FFmpegErrorText.h"
#include "project/MediaInput.h"

#include <QDebug>

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace {
// The hardware search, the device creation and the format callback compare against this one type;
// getHWFormat also names the matching pixel format, AV_PIX_FMT_VAAPI, which has to change along
// with it.
constexpr AVHWDeviceType kHardwareType = AV_HWDEVICE_TYPE_VAAPI;

QString errorText(int error)
{
    char text[256] = {};
    av_strerror(error, text, sizeof(text));
    return QString::fromUtf8(text);
}
}

VideoDecoder::~VideoDecoder()
{
    close();
}

// Can be called repeatedly or after a partial init: the FFmpeg free functions accept null members
// and reset them to null. The stream and parameter pointers are borrowed from the format context,
// so they are cleared once it is gone.
void VideoDecoder::close()
{
    avcodec_free_context(&m_codecCtx);
    av_buffer_unref(&m_hwDeviceCtx);
    avformat_close_input(&m_formatCtx);
    m_videoStream = nullptr;
    m_codecParameters = nullptr;
    m_videoStreamIndex = -1;
}

// Rescales from the stream's time base, rounding to the nearest millisecond: with a time base of
// 1/90000, pts 180000 gives 2000. Without a stream the value is taken as milliseconds already and
// comes back unchanged.
qint64 VideoDecoder::toMs(qint64 pts) const
{
    const AVRational tb = m_videoStream ? m_videoStream->time_base : AVRational{1, 1000};
    return av_rescale_q(pts, tb, AVRational{1, 1000});
}

bool VideoDecoder::init(const DecoderConfig& config)
{
    qInfo().noquote() << "init video decoder with ffmpeg versions: " + QString::fromUtf8(av_version_info());
    m_path = config.path;
    // Records the request, not the outcome: it stays true when init falls back to software.
    m_useHardware = config.useHardware;
    m_compositor = config.compositor;

    int ret = MediaInput::open(&m_formatCtx, m_path);
    if (ret < 0) {
        qCritical().noquote() << "avformat_open_input fail, path: " + m_path + ", error: " + errorText(ret);
        return false;
    }
    // Containers without full headers reveal their codec parameters only after some packets are
    // read, and the stream choice below depends on them.
    if (avformat_find_stream_info(m_formatCtx, nullptr) < 0) {
        qCritical().noquote() << "avformat_find_stream_info fail, path: " + m_path;
        close();
        return false;
    }
    for (unsigned i = 0; i < m_formatCtx->nb_streams; ++i) {
        if (m_formatCtx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            m_videoStreamIndex = int(i);
            m_videoStream = m_formatCtx->streams[i];
            m_codecParameters = m_videoStream->codecpar;
            break;
        }
    }
    if (!m_videoStream) {
        qCritical().noquote() << "cannot find video stream, path: " + m_path;
        close();
        return false;
    }
    if (m_useHardware) {
        // Failure here is not fatal: the container and the chosen stream stay open for the
        // software decoder.
        if (tryInitHardwareDecoder(m_codecParameters))
            return true;
        qInfo().noquote() << "tryInitHardwareDecoder fail, video path: " + m_path + ", will try use cpu";
    }

    const AVCodec* codec = avcodec_find_decoder(m_codecParameters->codec_id);
    if (!codec) {
        qCritical() << "avcodec_find_decoder fail, codec_id:" << m_codecParameters->codec_id;
        close();
        return false;
    }
    m_codecCtx = avcodec_alloc_context3(codec);
    if (!m_codecCtx) {
        qCritical() << "avcodec_alloc_context3 fail for software decoder";
        close();
        return false;
    }
    ret = avcodec_parameters_to_context(m_codecCtx, m_codecParameters);
    if (ret < 0) {
        qCritical().noquote() << "avcodec_parameters_to_context fail, error:" << Utils::ff_err_to_str(ret);
        close();
        return false;
    }
    // A few decoding threads: a 1080p60 layer, and decoding from a key frame up to a scrub
    // position, need more than one core; each frame thread also delays the first picture
    // after a seek by one frame, so not too many.
    m_codecCtx->thread_count = decodeThreadCount();
    ret = avcodec_open2(m_codecCtx, codec, nullptr);
    if (ret < 0) {
        qCritical().noquote() << "avcodec_open2 fail for software decoder, error:" << Utils::ff_err_to_str(ret);
        close();
        return false;
    }
    qInfo().noquote() << "成功初始化软件解码器:" << codec->name << "视频路径:" << m_path;
    return true;
}

// Returns true with m_codecCtx open, or false with the codec context and device reference null and
// the format context untouched, which init's fallback needs.
bool VideoDecoder::tryInitHardwareDecoder(AVCodecParameters* parameters)
{
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return false;
    bool supported = false;
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* hw = avcodec_get_hw_config(codec, i);
        if (!hw)
            break;
        // A codec can list several configurations, even for one device type; only one that accepts
        // a device through hw_device_ctx suits the set-up below. The list ends with null.
        if (hw->device_type == kHardwareType && (hw->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) {
            supported = true;
            break;
        }
    }
    if (!supported)
        return false;
    int ret = av_hwdevice_ctx_create(&m_hwDeviceCtx, kHardwareType, nullptr, nullptr, 0);
    if (ret < 0) {
        qWarning().noquote() << "av_hwdevice_ctx_create fail for VAAPI, error:" << Utils::ff_err_to_str(ret);
        return false;
    }
    auto fail = [this] {
        avcodec_free_context(&m_codecCtx);
        av_buffer_unref(&m_hwDeviceCtx);
        return false;
    };
    m_codecCtx = avcodec_alloc_context3(codec);
    if (!m_codecCtx) {
        qWarning() << "avcodec_alloc_context3 fail for VAAPI";
        return fail();
    }
    ret = avcodec_parameters_to_context(m_codecCtx, parameters);
    if (ret < 0) {
        qWarning().noquote() << "avcodec_parameters_to_context fail for VAAPI, error:" << Utils::ff_err_to_str(ret);
        return fail();
    }
    // The codec context gets its own reference, released with the context; m_hwDeviceCtx stays a
    // separate one that close or fail drops. Device and callback are set before avcodec_open2 so
    // that they are in place when decoding negotiates its format.
    m_codecCtx->hw_device_ctx = av_buffer_ref(m_hwDeviceCtx);
    m_codecCtx->get_format = &VideoDecoder::getHWFormat;
    ret = avcodec_open2(m_codecCtx, codec, nullptr);
    if (ret < 0) {
        qWarning().noquote() << "avcodec_open2 fail for VAAPI, name:" << codec->name << ", error:"
                             << Utils::ff_err_to_str(ret);
        return fail();
    }
    qInfo().noquote() << "[Decoder] 硬件解码就绪: VAAPI," << codec->name;
    return true;
}

// Called by libavcodec with the formats possible for the stream, ended by AV_PIX_FMT_NONE. Picks
// VAAPI surfaces when the context has a VAAPI device and they are offered, otherwise the first
// entry; an empty list yields AV_PIX_FMT_NONE, meaning no usable format.
AVPixelFormat VideoDecoder::getHWFormat(AVCodecContext* context, const AVPixelFormat* formats)
{
    if (!formats || formats[0] == AV_PIX_FMT_NONE)
        return AV_PIX_FMT_NONE;
    if (context->hw_device_ctx) {
        const auto* device = reinterpret_cast<AVHWDeviceContext*>(context->hw_device_ctx->data);
        if (device->type == kHardwareType) {
            for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
                if (*f == AV_PIX_FMT_VAAPI)
                    return *f;
            }
        }
    }
    return formats[0];
}
