/*
 * Decodes the first audio stream of a media file into mono float samples at kSampleRate, appended
 * to the caller's vector. Data runs from demuxer to decoder to resampler, and each stage is
 * drained before the next packet is read. At the end the decoder is flushed first and the
 * resampler second, because the decoder's last frames still have to pass through the resampler.
 * Failures return false and leave their message in m_error. FFmpeg objects sit in unique_ptrs, so
 * an early return releases them.
 */
#include "AudioFileDecoder.h"

#include "project/MediaInput.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>

namespace {

// FFmpeg's free functions take the address of a pointer and null it. These deleters pass their own
// parameter, so only that local copy is nulled.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Converts what the resampler can give for inputCount input samples (none: a flush) and
// appends it.
// Samples reserved up front at most: the header's length is a hint, not a promise.
constexpr size_t kMaxReserve = size_t(AudioFileDecoder::kSampleRate) * 60 * 30;

// Appends to out and returns false only when the conversion itself fails; having nothing to give
// counts as success. A null input with count 0 drains what the resampler still holds.
bool resampleInto(SwrContext* resampler, const uint8_t** input, int inputCount, std::vector<float>& out)
{
    // An upper bound that includes samples buffered from earlier calls, so it can exceed what the
    // conversion yields.
    const int room = swr_get_out_samples(resampler, inputCount);
    if (room <= 0)
        return true;
    std::vector<float> buffer(static_cast<size_t>(room));
    auto* target = reinterpret_cast<uint8_t*>(buffer.data());
    const int produced = swr_convert(resampler, &target, room, input, inputCount);
    if (produced < 0)
        return false;
    // Keeps only the samples really written; the rest of the buffer is zero padding that would be
    // heard as gaps.
    out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
    return true;
}

} // namespace

// Returns false so that callers can record the message and leave in one statement.
bool AudioFileDecoder::fail(const QString& text)
{
    m_error = text;
    return false;
}

// Does not clear out: samples already there count towards m_maxSamples, and after a failure those
// decoded so far remain.
bool AudioFileDecoder::decode(const QString& path, std::vector<float>& out)
{
    m_error.clear();
    AVFormatContext* rawFormat = nullptr;
    if (MediaInput::open(&rawFormat, path, MediaInput::Kind::RecordingOrWave) < 0)
        return fail(QStringLiteral("无法打开音频文件: %1").arg(path));
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);

    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return fail(QStringLiteral("无法获取音频流信息"));

    int streamIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            streamIndex = int(i);
            break;
        }
    }
    if (streamIndex < 0)
        return fail(QStringLiteral("未找到音频流"));
    const AVStream* stream = format->streams[streamIndex];

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return fail(QStringLiteral("未找到音频解码器"));
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return fail(QStringLiteral("无法分配解码器上下文"));
    if (avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return fail(QStringLiteral("无法复制解码器参数"));
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return fail(QStringLiteral("无法打开解码器"));

    // Some streams give only a channel count. The resampler needs a real layout to mix down to
    // mono, so the default for that count is used, for example stereo for 2.
    AVChannelLayout inputLayout{};
    if (decoder->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&inputLayout, &decoder->ch_layout);
    else
        av_channel_layout_default(&inputLayout, decoder->ch_layout.nb_channels);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* rawResampler = nullptr;
    const int made = swr_alloc_set_opts2(&rawResampler, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &inputLayout,
                                         decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    // Released before the result is checked, so the failure return below cannot leak it; the
    // resampler has its own copy.
    av_channel_layout_uninit(&inputLayout);
    std::unique_ptr<SwrContext, ResamplerFreer> resampler(rawResampler);
    if (made < 0 || !resampler)
        return fail(QStringLiteral("无法创建重采样上下文"));
    if (swr_init(resampler.get()) < 0)
        return fail(QStringLiteral("无法初始化重采样上下文"));

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return fail(QStringLiteral("无法分配内存"));

    // Duration is in microseconds and the added 1 covers a partial second: 90.5 s gives 90 + 1 =
    // 91. With a limit of 60 s, 59.9 s counts as 60 and passes, while 60.0 s counts as 61 and is
    // refused.
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0) {
        if (format->duration / AV_TIME_BASE + 1 > qint64(m_maxSamples / kSampleRate)) {
            qWarning().noquote() << "音频时长异常:" << path << format->duration / AV_TIME_BASE << "秒";
            return fail(QStringLiteral("音频时长异常: %1 秒").arg(format->duration / AV_TIME_BASE));
        }
        // A two-hour file reserves only 30 minutes' worth; the vector grows by itself beyond that.
        const size_t wanted = std::min(size_t(format->duration / AV_TIME_BASE + 1) * kSampleRate, kMaxReserve);
        if (out.capacity() < out.size() + wanted)
            out.reserve(out.size() + wanted);
    }

    // Takes every frame the decoder has ready; false on a decoder error.
    auto receiveFrames = [&]() -> bool {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            // Both are normal ends: the decoder wants another packet, or it has been fully
            // drained.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0) {
                m_error = QStringLiteral("音频解码失败: %1").arg(ffmpegError(received));
                return false;
            }
            const bool converted = resampleInto(resampler.get(), const_cast<const uint8_t**>(frame->extended_data),
                                                frame->nb_samples, out);
            // Done before the result is tested, so the frame is released on either path and ready
            // for reuse.
            av_frame_unref(frame.get());
            if (!converted) {
                m_error = QStringLiteral("音频重采样失败");
                return false;
            }
            // The header's length is only a claim: the sound itself is counted too.
            if (out.size() > m_maxSamples) {
                m_error = QStringLiteral("音频过长");
                return false;
            }
        }
    };

    while (av_read_frame(format.get(), packet.get()) >= 0) {
        // Cancelling is optional and is polled once per packet, not during the final flush.
        if (m_cancel && m_cancel->load()) {
            av_packet_unref(packet.get());
            return fail(QStringLiteral("已取消"));
        }
        const bool ours = packet->stream_index == streamIndex;
        // A packet the decoder rejects is skipped rather than ending the run, so one damaged
        // packet costs only its own sound.
        const bool accepted = ours && avcodec_send_packet(decoder.get(), packet.get()) >= 0;
        av_packet_unref(packet.get());
        if (accepted && !receiveFrames())
            return false;
    }

    // A null packet switches the decoder to draining, which makes it hand out delayed frames and
    // then report end of stream.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!receiveFrames())
        return false;
    // The resampler keeps a few samples of filter delay; flush them so the end is not cut.
    if (!resampleInto(resampler.get(), nullptr, 0, out))
        return fail(QStringLiteral("音频重采样失败"));

    if (out.empty())
        return fail(QStringLiteral("未能解码任何音频数据"));

    qDebug().noquote() << "音频解码完成，采样数:" << out.size() << "时长:"
                       << double(out.size()) / kSampleRate << "秒";
    return true;
}
