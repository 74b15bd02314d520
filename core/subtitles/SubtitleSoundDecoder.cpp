/*
 * Reads, decodes and resamples one audio stream on demand with the FFmpeg libraries. After a
 * successful open, fill reads packets until the caller's buffer is long enough: receiveFrames
 * takes the frames out of the decoder and convert appends their samples to that buffer. The
 * resampler is made from a decoded frame, not from the header. m_inputDone means that no more
 * packets come, m_finished that the decoder and the resampler have been emptied too.
 */
#include "subtitles/SubtitleSoundDecoder.h"

#include "project/MediaInput.h"

#include <QDebug>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

SubtitleSoundDecoder::SubtitleSoundDecoder(int inputNumber)
    : m_inputNumber(inputNumber)
{
}

SubtitleSoundDecoder::~SubtitleSoundDecoder()
{
    release();
}

// These calls accept null pointers and reset what they free, so this also works after an open that
// stopped halfway. A failing open frees nothing itself and leaves that to the destructor.
void SubtitleSoundDecoder::release()
{
    swr_free(&m_resampler);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool SubtitleSoundDecoder::open(const QString& path)
{
    if (MediaInput::open(&m_format, path, MediaInput::Kind::RecordingOrWave) < 0) {
        qWarning().noquote() << QStringLiteral("无法打开音频文件%1:").arg(m_inputNumber) << path;
        return false;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        qWarning().noquote() << QStringLiteral("无法获取音频文件%1的流信息").arg(m_inputNumber);
        return false;
    }
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_streamIndex = int(i);
            break;
        }
    }
    if (m_streamIndex < 0) {
        qWarning() << "找不到音频流";
        return false;
    }
    const AVCodecParameters* parameters = m_format->streams[m_streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        qWarning().noquote() << QStringLiteral("找不到解码器%1").arg(m_inputNumber);
        return false;
    }
    m_codec = avcodec_alloc_context3(codec);
    // The stream's parameters must be in the context before avcodec_open2, because decoders may
    // need the setup data they carry.
    if (!m_codec || avcodec_parameters_to_context(m_codec, parameters) < 0
        || avcodec_open2(m_codec, codec, nullptr) < 0) {
        qWarning().noquote() << QStringLiteral("无法打开解码器%1").arg(m_inputNumber);
        return false;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) {
        qWarning().noquote() << QStringLiteral("无法打开解码器%1").arg(m_inputNumber);
        return false;
    }
    return true;
}

// Prefers the stream's own duration, counted in its time base, and falls back to the container's,
// counted in microseconds. A stream duration of 441000 at 1/44100 is 10 s and gives 480000; a
// container duration of 2500000 gives 120000.
qint64 SubtitleSoundDecoder::headerFrames() const
{
    if (!m_format || m_streamIndex < 0)
        return 0;
    const AVStream* stream = m_format->streams[m_streamIndex];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, kSampleRate});
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        return av_rescale_q(m_format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, kSampleRate});
    return 0;
}

bool SubtitleSoundDecoder::setUpResampler(const AVFrame* frame)
{
    AVChannelLayout inputLayout;
    if (frame->ch_layout.nb_channels > 0 && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&inputLayout, &frame->ch_layout);
    else
        av_channel_layout_default(&inputLayout, qMax(1, frame->ch_layout.nb_channels));
    AVChannelLayout outputLayout = AV_CHANNEL_LAYOUT_STEREO;
    const int result = swr_alloc_set_opts2(&m_resampler, &outputLayout, AV_SAMPLE_FMT_FLT, kSampleRate,
                                           &inputLayout, AVSampleFormat(frame->format),
                                           frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    if (result < 0 || swr_init(m_resampler) < 0) {
        qWarning().noquote() << QStringLiteral("无法初始化重采样器%1").arg(m_inputNumber);
        // Leaves m_resampler null, so receiveFrames drops this frame and tries again with the next
        // one.
        swr_free(&m_resampler);
        return false;
    }
    return true;
}

// Appends one frame's samples to out; a null frame flushes what the resampler still holds. Without
// a resampler, as when no frame was ever decoded, nothing is added.
void SubtitleSoundDecoder::convert(const AVFrame* frame, std::vector<float>& out)
{
    if (!m_resampler)
        return;
    const int inputRate = frame ? frame->sample_rate : kSampleRate;
    const int inputSamples = frame ? frame->nb_samples : 0;
    // Room for the samples held back plus the new ones, rounded up: 1024 samples at 44100 Hz with
    // no delay need 1114.56, so 1115 frames or 2230 floats.
    const int capacity = int(av_rescale_rnd(swr_get_delay(m_resampler, inputRate) + inputSamples,
                                            kSampleRate, inputRate, AV_ROUND_UP));
    if (capacity <= 0)
        return;
    const size_t before = out.size();
    out.resize(before + size_t(capacity) * kChannels);
    // Taken after the resize, which may move the buffer.
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + before);
    const int converted = swr_convert(m_resampler, &target, capacity,
                                      frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                      inputSamples);
    // Cuts the buffer back to what was really written; a negative error code counts as zero
    // samples.
    out.resize(before + size_t(qMax(converted, 0)) * kChannels);
}

void SubtitleSoundDecoder::receiveFrames(std::vector<float>& out)
{
    // One packet can yield no frame or several, so this runs until the decoder has nothing more to
    // give.
    while (avcodec_receive_frame(m_codec, m_frame) >= 0) {
        if (!m_resampler && !setUpResampler(m_frame)) {
            av_frame_unref(m_frame);
            continue;
        }
        if (!m_placed) {
            // A stream that starts after the file's zero point is preceded by silence.
            m_placed = true;
            const int64_t timestamp = m_frame->best_effort_timestamp;
            // Only the offset is stored and no silence goes into out, so placing the sound is up
            // to the caller. A timestamp of 22050 at 1/44100 gives 24000 frames; zero, negative or
            // missing timestamps leave 0.
            if (timestamp != AV_NOPTS_VALUE && timestamp > 0) {
                const AVRational base = m_format->streams[m_streamIndex]->time_base;
                m_leadFrames = av_rescale_q(timestamp, base, AVRational{1, kSampleRate});
            }
        }
        convert(m_frame, out);
        av_frame_unref(m_frame);
    }
}

// minFrames counts what out already holds, and the size is compared in floats: 4800 frames are
// 9600 values. Packets are decoded whole, so out can end up longer than asked.
void SubtitleSoundDecoder::fill(std::vector<float>& out, size_t minFrames)
{
    while (!m_finished && out.size() < minFrames * kChannels) {
        if (m_inputDone) {
            // Drain the decoder, then what the resampler still holds.
            avcodec_send_packet(m_codec, nullptr);
            receiveFrames(out);
            // Must come after receiveFrames, whose last frames still pass through the resampler.
            convert(nullptr, out);
            m_finished = true;
            break;
        }
        const int read = av_read_frame(m_format, m_packet);
        // A read error ends the stream just as the end of the file does; the next round drains.
        if (read < 0) {
            m_inputDone = true;
            continue;
        }
        if (m_packet->stream_index == m_streamIndex && avcodec_send_packet(m_codec, m_packet) >= 0)
            receiveFrames(out);
        // Every packet read is released, including those of other streams.
        av_packet_unref(m_packet);
    }
}
