/*
 * Turns blocks of samples into frames, passes them through FFmpeg's PCM encoder and hands the
 * packets to the container's muxer. open() must have returned true before write() is called, and
 * finish() comes once after the last block. write() and finish() both end in drain(), which moves
 * the finished packets to the file. The destructor frees whatever a partly failed open() left
 * behind.
 */
#include "subtitles/PcmStereoWriter.h"

#include "project/AtomicFileWriter.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {
constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;
} // namespace

PcmStereoWriter::~PcmStereoWriter()
{
    // Freeing the format context does not close its file, so that comes first and only if
    // avio_open succeeded. The free calls below accept null.
    if (m_format && m_opened)
        avio_closep(&m_format->pb);
    avcodec_free_context(&m_encoder);
    avformat_free_context(m_format);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool PcmStereoWriter::open(const QString& path)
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
    m_encoder->sample_rate = kSampleRate;
    m_encoder->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    m_encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    m_encoder->time_base = AVRational{1, kSampleRate};
    // Only a wish: writing the header may change the stream's time base, which is why drain()
    // rescales each packet.
    m_stream->time_base = m_encoder->time_base;
    if (avcodec_open2(m_encoder, codec, nullptr) < 0
        || avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0) {
        qWarning() << "无法打开输出编码器";
        return false;
    }
    // The mix lies in the project's folder: a link there is replaced, not written through.
    if (!AtomicFileWriter::dropLink(path) || avio_open(&m_format->pb, name.constData(), AVIO_FLAG_WRITE) < 0) {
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

bool PcmStereoWriter::write(const std::vector<qint16>& samples, int frames)
{
    // Drops the previous block's buffer and resets the fields, so they are set again for each
    // block.
    av_frame_unref(m_frame);
    m_frame->nb_samples = frames;
    m_frame->format = AV_SAMPLE_FMT_S16;
    m_frame->sample_rate = kSampleRate;
    m_frame->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    if (av_frame_get_buffer(m_frame, 0) < 0)
        return false;
    // Interleaved samples lie in one plane. The vector must hold two values per frame, so 2048 for
    // 1024 frames.
    std::copy_n(samples.data(), size_t(frames) * kChannels,
                reinterpret_cast<qint16*>(m_frame->data[0]));
    // The time base is one sample, so the frame count serves as the timestamp: after a first block
    // of 1024 frames the next starts at 1024.
    m_frame->pts = m_written;
    m_written += frames;
    return avcodec_send_frame(m_encoder, m_frame) >= 0 && drain();
}

bool PcmStereoWriter::finish()
{
    // A null frame tells the encoder that no more input comes, so it gives out what it still
    // holds.
    avcodec_send_frame(m_encoder, nullptr);
    return drain() && av_write_trailer(m_format) >= 0;
}

bool PcmStereoWriter::drain()
{
    while (avcodec_receive_packet(m_encoder, m_packet) >= 0) {
        m_packet->stream_index = 0;
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        // Takes over the packet's data and leaves the packet blank for the next round.
        if (av_interleaved_write_frame(m_format, m_packet) < 0)
            return false;
    }
    return true;
}
