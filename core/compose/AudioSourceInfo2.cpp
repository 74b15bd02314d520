/*
 * Decodes the sound of one media file and serves ranges of it as interleaved 16-bit stereo at 48
 * kHz. read drives the work: it seeks when the wanted start is out of reach, has decodeMore push
 * packets through the decoder, and copies what overlaps the range over a silent output. Each
 * decoded frame passes through place, which resamples it and files it in m_pieces by timestamp.
 * m_bufferStart and m_placedEnd bound what is held, so whatever changes m_pieces must keep them in
 * step. open has to succeed before read can give sound, and once m_error is set reading stays
 * silent until close.
 */
#include "compose/AudioSourceInfo2.h"

#include "project/MediaInput.h"
#include "recording/MediaFileWriter.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {
// Further ahead than this, seeking is cheaper than decoding up to the start.
constexpr qint64 kSeekAheadSamples = 2 * AudioSourceInfo2::kSampleRate;
// Sound may run this far past the recording's length (the last encoder frames, clock drift).
constexpr qint64 kExtentSlackSamples = 60 * AudioSourceInfo2::kSampleRate;
} // namespace

AudioSourceInfo2::~AudioSourceInfo2()
{
    close();
}

bool AudioSourceInfo2::open(const QString& path, qint64 extentSamples)
{
    // Frees what an earlier open left and clears its error, so one object can be opened again and
    // again.
    close();
    m_path = path;
    m_extent = extentSamples;
    int result = MediaInput::open(&m_format, path);
    if (result < 0) {
        qWarning().noquote() << "无法打开音频文件:" << path << "错误码:" << result << "("
                             << MediaFileWriter::errorText(result) << ")";
        return false;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        close();
        return false;
    }
    m_streamIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_streamIndex < 0) {
        close();
        return false;
    }
    const AVStream* stream = m_format->streams[m_streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        close();
        return false;
    }
    m_decoder = avcodec_alloc_context3(codec);
    if (!m_decoder || avcodec_parameters_to_context(m_decoder, stream->codecpar) < 0) {
        close();
        return false;
    }
    // With the packet time base known, the decoder moves the timestamps past the priming
    // samples it drops, so sample 0 is the recording's first sound.
    m_decoder->pkt_timebase = stream->time_base;
    result = avcodec_open2(m_decoder, codec, nullptr);
    if (result < 0) {
        qWarning().noquote() << "无法打开音频解码器:" << path << MediaFileWriter::errorText(result);
        close();
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The resampler needs a known input layout, so a stream that states no channels is taken as
    // stereo.
    if (m_decoder->ch_layout.nb_channels == 0)
        av_channel_layout_default(&m_decoder->ch_layout, 2);
    result = swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_S16, kSampleRate, &m_decoder->ch_layout,
                                 m_decoder->sample_fmt, m_decoder->sample_rate, 0, nullptr);
    if (result < 0 || swr_init(m_resampler) < 0) {
        qCritical() << "AudioResampler init fail";
        close();
        return false;
    }
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) {
        close();
        return false;
    }
    return true;
}

void AudioSourceInfo2::close()
{
    // The free functions accept null and set the pointer back to null, so this also works on a
    // half-opened object and when called twice. A null m_decoder is what makes isOpen false.
    swr_free(&m_resampler);
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_format);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    m_streamIndex = -1;
    m_pieces.clear();
    m_bufferStart = 0;
    m_placedEnd = 0;
    m_ended = false;
    m_error.clear();
}

void AudioSourceInfo2::seekTo(qint64 sample)
{
    const AVStream* stream = m_format->streams[m_streamIndex];
    // Sample 96000 is 2 s, which becomes 2000 in a stream whose time base is 1/1000.
    const qint64 target = av_rescale_q(sample, AVRational{1, kSampleRate}, stream->time_base);
    // Seeking backward lands at or before the target, so the frame that contains the sample is
    // decoded too. place cuts off the sound before it.
    const int result = av_seek_frame(m_format, m_streamIndex, target, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        qCritical().noquote() << "seek fail, target:" << target << MediaFileWriter::errorText(result);
    // Frames from before the jump must not come out after it. Flushing also ends the draining
    // state, without which a decoder that reached the end would take no more packets.
    avcodec_flush_buffers(m_decoder);
    // Initialising again discards the samples the resampler still holds from the old position.
    swr_init(m_resampler);
    m_pieces.clear();
    m_bufferStart = sample;
    m_placedEnd = sample;
    m_ended = false;
}

void AudioSourceInfo2::place(AVFrame* frame)
{
    if (failed())
        return;
    const AVStream* stream = m_format->streams[m_streamIndex];
    // An upper bound that counts samples still buffered in the resampler; the real number comes
    // from swr_convert.
    const int capacity = swr_get_out_samples(m_resampler, frame->nb_samples);
    if (capacity <= 0)
        return;
    std::vector<qint16> converted(std::size_t(capacity) * kChannels);
    uint8_t* out = reinterpret_cast<uint8_t*>(converted.data());
    const int produced = swr_convert(m_resampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
    if (produced <= 0)
        return;
    // A frame without a timestamp is taken to follow directly on the sound placed before it.
    const qint64 end = m_placedEnd;
    const qint64 at = frame->pts == AV_NOPTS_VALUE
        ? end
        : av_rescale_q(frame->pts, stream->time_base, AVRational{1, kSampleRate});
    // With an extent of 480000 samples (10 s), a start of up to 3360000 (70 s) is accepted. Beyond
    // that the whole source fails, and setting m_ended stops the decoding.
    if (at > m_extent + kExtentSlackSamples) {
        m_error = QStringLiteral("音频时间戳超出录制范围: %1 (%2 秒)").arg(m_path).arg(at / kSampleRate);
        qWarning().noquote() << m_error;
        m_pieces.clear();
        m_ended = true;
        return;
    }
    // Samples before what is held (before the wanted start, or overlapping) go; a frame after
    // a gap starts a piece of its own.
    const qint64 skip = std::max<qint64>(end - at, 0);
    // The whole frame lies before m_placedEnd, as happens just after a backward seek; nothing is
    // kept and the end stays put.
    if (skip >= produced)
        return;
    // With m_placedEnd at 1000, a frame at 900 that produced 1024 samples skips 100, starts at
    // 1000 and moves the end to 1924.
    const qint64 start = at + skip;
    if (m_pieces.empty() || m_pieces.back().end() != start)
        m_pieces.push_back(Piece{start, {}});
    std::vector<qint16>& samples = m_pieces.back().samples;
    samples.insert(samples.end(), converted.begin() + skip * kChannels, converted.begin() + qint64(produced) * kChannels);
    m_placedEnd = at + produced;
}

bool AudioSourceInfo2::decodeMore()
{
    // Goes on until a packet yields a frame, since packets of other streams and some audio packets
    // give none.
    while (!m_ended && m_error.isEmpty()) {
        const int read = av_read_frame(m_format, m_packet);
        if (read < 0) {
            if (read != AVERROR_EOF)
                qCritical().noquote() << "av_read_frame fail, error: " << MediaFileWriter::errorText(read);
            // A null packet starts draining, so the frames the decoder kept back still come out in
            // the loop below.
            avcodec_send_packet(m_decoder, nullptr);
            m_ended = true;
        } else if (m_packet->stream_index != m_streamIndex) {
            av_packet_unref(m_packet);
            continue;
        } else {
            const int sent = avcodec_send_packet(m_decoder, m_packet);
            av_packet_unref(m_packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                qCritical().noquote() << "avcodec_send_packet fail, error: " << MediaFileWriter::errorText(sent);
        }
        bool got = false;
        while (avcodec_receive_frame(m_decoder, m_frame) >= 0) {
            place(m_frame);
            av_frame_unref(m_frame);
            got = true;
        }
        // True even if place kept nothing of the frame; the caller checks m_placedEnd and asks
        // again.
        if (got)
            return m_error.isEmpty();
    }
    return false;
}

void AudioSourceInfo2::dropBefore(qint64 sample)
{
    // Drops pieces that end by the sample, then trims the one that straddles it, so memory holds
    // nothing older than the read position.
    while (!m_pieces.empty() && m_pieces.front().end() <= sample)
        m_pieces.pop_front();
    if (!m_pieces.empty() && m_pieces.front().start < sample) {
        Piece& front = m_pieces.front();
        front.samples.erase(front.samples.begin(), front.samples.begin() + (sample - front.start) * kChannels);
        front.start = sample;
    }
    // Neither bound ever moves back here. Raising m_placedEnd makes place discard sound that is
    // decoded later but lies before the sample.
    m_bufferStart = std::max(m_bufferStart, sample);
    m_placedEnd = std::max(m_placedEnd, m_bufferStart);
}

void AudioSourceInfo2::read(qint64 first, qint64 count, qint16* out)
{
    // Silence goes in first, so the early returns, gaps and the end of the file need no filling of
    // their own.
    std::memset(out, 0, std::size_t(count) * kChannels * sizeof(qint16));
    if (!isOpen() || count <= 0 || failed())
        return;
    // With m_placedEnd at 48000, a start of 144000 is still reached by decoding; 144001 seeks.
    if (first < m_bufferStart || first > m_placedEnd + kSeekAheadSamples)
        seekTo(first);
    dropBefore(first);
    // Trimming after each step keeps the buffer small while decoding runs up to a start that lies
    // ahead.
    while (m_placedEnd < first + count && decodeMore())
        dropBefore(first);
    // What lies between the pieces stays silent.
    for (const Piece& piece : m_pieces) {
        // Pieces are in rising order, so no later one can overlap either.
        if (piece.start >= first + count)
            break;
        const qint64 from = std::max(piece.start, first);
        const qint64 to = std::min(piece.end(), first + count);
        if (to > from)
            std::memcpy(out + (from - first) * kChannels, piece.samples.data() + (from - piece.start) * kChannels,
                        std::size_t(to - from) * kChannels * sizeof(qint16));
    }
}
