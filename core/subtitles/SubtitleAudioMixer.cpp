#include "subtitles/SubtitleAudioMixer.h"

#include "subtitles/SubtitleSoundDecoder.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

constexpr int kChunkFrames = 1024;
constexpr int kChannels = SubtitleSoundDecoder::kChannels;

// One input on the mix's timeline: its leading silence, then its decoded sound.
struct MixInput {
    explicit MixInput(int number) : decoder(number) {}

    // Writes up to frames stereo frames to out; returns how many came from the input (its
    // silence counted); the rest of out is left as it was.
    int take(float* out, int frames)
    {
        int produced = 0;
        while (produced < frames) {
            if (leadRemaining > 0) {
                const int n = int(std::min<qint64>(leadRemaining, frames - produced));
                std::fill(out + produced * kChannels, out + (produced + n) * kChannels, 0.0f);
                leadRemaining -= n;
                produced += n;
                continue;
            }
            if (readPos == buffer.size()) {
                buffer.clear();
                readPos = 0;
                decoder.fill(buffer, kChunkFrames);
                if (buffer.empty())
                    break;
            }
            const size_t available = (buffer.size() - readPos) / kChannels;
            const int n = int(std::min<size_t>(available, size_t(frames - produced)));
            std::copy_n(buffer.data() + readPos, n * kChannels, out + produced * kChannels);
            readPos += size_t(n) * kChannels;
            produced += n;
            decodedFrames += n;
        }
        return produced;
    }

    SubtitleSoundDecoder decoder;
    std::vector<float> buffer;
    size_t readPos = 0;
    qint64 leadRemaining = 0;
    qint64 decodedFrames = 0;
};

// The WAV (or other PCM) output and its encoder.
class MixOutput
{
public:
    ~MixOutput()
    {
        if (m_format && m_opened)
            avio_closep(&m_format->pb);
        avcodec_free_context(&m_encoder);
        avformat_free_context(m_format);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

    bool open(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (avformat_alloc_output_context2(&m_format, nullptr, nullptr, name.constData()) < 0 || !m_format) {
            qWarning() << "无法创建输出格式上下文";
            return false;
        }
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!codec) {
            qWarning() << "找不到 PCM 编码器";
            return false;
        }
        m_stream = avformat_new_stream(m_format, nullptr);
        m_encoder = avcodec_alloc_context3(codec);
        if (!m_stream || !m_encoder) {
            qWarning() << "无法创建输出流";
            return false;
        }
        m_encoder->sample_rate = SubtitleSoundDecoder::kSampleRate;
        m_encoder->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        m_encoder->sample_fmt = AV_SAMPLE_FMT_S16;
        m_encoder->time_base = AVRational{1, SubtitleSoundDecoder::kSampleRate};
        m_stream->time_base = m_encoder->time_base;
        if (avcodec_open2(m_encoder, codec, nullptr) < 0
            || avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0) {
            qWarning() << "无法打开输出编码器";
            return false;
        }
        if (avio_open(&m_format->pb, name.constData(), AVIO_FLAG_WRITE) < 0) {
            qWarning().noquote() << "无法打开输出文件:" << path;
            return false;
        }
        m_opened = true;
        if (avformat_write_header(m_format, nullptr) < 0) {
            qWarning() << "无法写入文件头";
            return false;
        }
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        return m_frame && m_packet;
    }

    bool write(const std::vector<qint16>& samples, int frames)
    {
        av_frame_unref(m_frame);
        m_frame->nb_samples = frames;
        m_frame->format = AV_SAMPLE_FMT_S16;
        m_frame->sample_rate = SubtitleSoundDecoder::kSampleRate;
        m_frame->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        std::copy_n(samples.data(), size_t(frames) * kChannels,
                    reinterpret_cast<qint16*>(m_frame->data[0]));
        m_frame->pts = m_written;
        m_written += frames;
        return avcodec_send_frame(m_encoder, m_frame) >= 0 && drain();
    }

    bool finish()
    {
        avcodec_send_frame(m_encoder, nullptr);
        return drain() && av_write_trailer(m_format) >= 0;
    }

    qint64 written() const { return m_written; }

private:
    bool drain()
    {
        while (avcodec_receive_packet(m_encoder, m_packet) >= 0) {
            m_packet->stream_index = 0;
            av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
            if (av_interleaved_write_frame(m_format, m_packet) < 0)
                return false;
        }
        return true;
    }

    AVFormatContext* m_format = nullptr;
    AVStream* m_stream = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_opened = false;
    qint64 m_written = 0;
};

bool runMix(const QString& firstPath, const QString& secondPath, const QString& outputPath,
            const std::atomic_bool* cancel)
{
    MixInput first(1);
    MixInput second(2);
    if (!first.decoder.open(firstPath) || !second.decoder.open(secondPath))
        return false;
    auto output = std::make_unique<MixOutput>();
    if (!output->open(outputPath))
        return false;

    // The first decoded piece tells where each input starts.
    for (MixInput* input : {&first, &second}) {
        input->decoder.fill(input->buffer, 1);
        input->leadRemaining = input->decoder.leadFrames();
    }

    std::vector<float> a(size_t(kChunkFrames) * kChannels);
    std::vector<float> b(size_t(kChunkFrames) * kChannels);
    std::vector<qint16> mixed(size_t(kChunkFrames) * kChannels);
    for (;;) {
        if (cancel && cancel->load())
            return false;
        std::fill(a.begin(), a.end(), 0.0f);
        std::fill(b.begin(), b.end(), 0.0f);
        const int frames = std::max(first.take(a.data(), kChunkFrames), second.take(b.data(), kChunkFrames));
        if (frames == 0)
            break;
        for (size_t i = 0; i < size_t(frames) * kChannels; ++i) {
            const float sum = std::clamp(a[i] + b[i], -1.0f, 1.0f);
            mixed[i] = qint16(sum * 32767.0f);
        }
        if (!output->write(mixed, frames)) {
            qWarning() << "混音写入失败";
            return false;
        }
    }
    qDebug() << "解码完成 - 文件1样本数:" << first.decodedFrames << "文件2样本数:" << second.decodedFrames;
    qDebug() << "混音完成，总样本数:" << output->written();
    if (!output->finish()) {
        qWarning() << "混音写入失败";
        return false;
    }
    return true;
}

} // namespace

bool SubtitleAudioMixer::mix(const QString& firstPath, const QString& secondPath,
                             const QString& outputPath, const std::atomic_bool* cancel)
{
    qDebug().noquote() << "开始混音:" << firstPath << "+" << secondPath << "->" << outputPath;
    if (!runMix(firstPath, secondPath, outputPath, cancel)) {
        QFile::remove(outputPath);
        return false;
    }
    qDebug().noquote() << "混音文件写入完成:" << outputPath;
    return true;
}
