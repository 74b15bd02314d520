/*
 * Decodes the first audio stream of a file into frames of one fixed output format, ahead of the
 * consumer that takes them from m_queue. init opens the demuxer and decoder and decides whether a
 * resampler is needed; it has to succeed before start, because decodeThread uses those contexts
 * unchecked. A seek is only posted to the queue, and decodeThread carries it out between packets,
 * so demuxing, seeking and decoding stay on one thread. Stopping ends the queue first and frees
 * the contexts after it.
 */
#include "compose/AudioDecoder.h"

#include "compose/AudioResampler.h"
#include "compose/FFmpegErrorText.h"
#include "project/MediaInput.h"

#include <QDebug>

#include <chrono>

// The resampler goes last because convert uses it on the decoding thread until stop has ended the
// queue.
AudioDecoder::~AudioDecoder()
{
    stop();
    m_resampler.reset();
}

// Serves both the failure paths of init and stop. The FFmpeg calls null what they free, so a
// repeated call does nothing. m_codecParameters points into m_formatCtx and must not be read
// afterwards.
void AudioDecoder::close()
{
    avcodec_free_context(&m_codecCtx);
    avformat_close_input(&m_formatCtx);
    av_channel_layout_uninit(&m_outFormat.layout);
}

bool AudioDecoder::init(const QString& path)
{
    m_path = path;
    int ret = MediaInput::open(&m_formatCtx, path);
    if (ret < 0) {
        qCritical().noquote() << "avformat_open_input fail, path: " + path + ", error: " + Utils::ff_err_to_str(ret);
        return false;
    }
    ret = avformat_find_stream_info(m_formatCtx, nullptr);
    if (ret < 0) {
        qCritical().noquote() << "avformat_find_stream_info fail, path: " + path + ", error: "
                + Utils::ff_err_to_str(ret);
        close();
        return false;
    }
    // The first audio stream wins: with video at 0 and sound at 1 and 2, the index becomes 1 and
    // stream 2 is never decoded.
    for (unsigned i = 0; i < m_formatCtx->nb_streams; ++i) {
        if (m_formatCtx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_streamIndex = int(i);
            m_codecParameters = m_formatCtx->streams[i]->codecpar;
            break;
        }
    }
    if (m_streamIndex < 0) {
        qCritical().noquote() << "cannot find audio stream, path: " + path;
        close();
        return false;
    }
    m_codec = avcodec_find_decoder(m_codecParameters->codec_id);
    if (!m_codec) {
        qCritical().noquote() << "avcodec_find_decoder fail, codec id: " << m_codecParameters->codec_id;
        close();
        return false;
    }
    m_codecCtx = avcodec_alloc_context3(m_codec);
    if (!m_codecCtx) {
        qCritical() << "avcodec_alloc_context3 fail";
        close();
        return false;
    }
    // Must come before avcodec_open2, as some codecs need the container's extradata to open.
    ret = avcodec_parameters_to_context(m_codecCtx, m_codecParameters);
    if (ret < 0) {
        qCritical().noquote() << "avcodec_parameters_to_context fail, error: " + Utils::ff_err_to_str(ret);
        close();
        return false;
    }
    ret = avcodec_open2(m_codecCtx, m_codec, nullptr);
    if (ret < 0) {
        qCritical().noquote() << "avcodec_open2 fail, error: " + Utils::ff_err_to_str(ret);
        close();
        return false;
    }
    const char* formatName = av_get_sample_fmt_name(m_codecCtx->sample_fmt);
    qInfo().noquote() << "[AudioDec] 已打开:" << path << "rate:" << m_codecCtx->sample_rate
                      << "ch:" << m_codecCtx->ch_layout.nb_channels << "fmt:" << (formatName ? formatName : "none");

    // The output format is the same for every file and is set before the resampler, which takes
    // its target layout from here.
    av_channel_layout_default(&m_outFormat.layout, 2);
    m_outFormat.sampleFormat = AV_SAMPLE_FMT_S16;
    m_outFormat.sampleRate = kOutRate;
    // A null m_resampler means frames pass through unchanged, which convert and isConverting rely
    // on. All three properties must match: 16-bit stereo at 44100 Hz still needs the resampler for
    // its rate.
    if (m_codecCtx->ch_layout.nb_channels == 2 && m_codecCtx->sample_fmt == AV_SAMPLE_FMT_S16
        && m_codecCtx->sample_rate == kOutRate)
        return true;
    m_resampler = std::make_shared<AudioResampler>();
    if (!m_resampler->init(&m_codecCtx->ch_layout, m_codecCtx->sample_fmt, m_codecCtx->sample_rate,
                           &m_outFormat.layout, AV_SAMPLE_FMT_S16, kOutRate)) {
        qCritical() << "AudioResampler init fail";
        m_resampler.reset();
        close();
        return false;
    }
    return true;
}

void AudioDecoder::start()
{
    m_queue.start(kCacheFrames, [this] { decodeThread(); });
}

void AudioDecoder::stop()
{
    // decodeThread works on the contexts that close frees, so the queue has to be stopped first.
    m_queue.stop();
    close();
}

void AudioDecoder::seek(qint64 ms)
{
    // Converts to the stream's own unit, which av_seek_frame expects: 1500 ms in a 1/44100 time
    // base is 66150. Without an open file the request is dropped.
    if (m_formatCtx)
        m_queue.requestSeek(av_rescale_q(ms, AVRational{1, 1000}, m_formatCtx->streams[m_streamIndex]->time_base));
}

bool AudioDecoder::hasValidFrame()
{
    return m_queue.hasValidFrame();
}

DecodeFrame AudioDecoder::getNextFrame()
{
    return m_queue.smallestFrame();
}

void AudioDecoder::freeFrame(const DecodeFrame& frame)
{
    m_queue.freeFrame(frame);
}

// The caller owns the returned frame and still has to unref decoded.
AVFrame* AudioDecoder::convert(AVFrame* decoded)
{
    // Count pts in samples, so a frame's place in the file is pts / rate whatever the
    // container's time base.
    const AVRational streamBase = m_formatCtx->streams[m_streamIndex]->time_base;
    const qint64 pts = decoded->pts != AV_NOPTS_VALUE ? decoded->pts : decoded->best_effort_timestamp;
    if (!m_resampler) {
        // The clone references the same sample buffers, so they outlive the unref of decoded in
        // decodeThread.
        AVFrame* out = av_frame_clone(decoded);
        out->pts = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(pts, streamBase, AVRational{1, kOutRate});
        return out;
    }
    // resampleFrame expects pts in samples at the input rate. At 44100 Hz with a millisecond time
    // base, 2000 becomes 88200 here and 96000 after resampling.
    decoded->pts = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                         : av_rescale_q(pts, streamBase, AVRational{1, decoded->sample_rate});
    return m_resampler->resampleFrame(decoded);
}

void AudioDecoder::decodeThread()
{
    AVPacket* packet = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    while (!m_queue.stopRequested()) {
        // Taken before the next read, so the packet that follows already comes from the new
        // position.
        if (const std::optional<qint64> target = m_queue.takeSeek()) {
            avcodec_flush_buffers(m_codecCtx);
            // BACKWARD lands at or before the target, so decoding can resume somewhat earlier than
            // asked.
            const int ret = av_seek_frame(m_formatCtx, m_streamIndex, *target, AVSEEK_FLAG_BACKWARD);
            if (ret < 0)
                qCritical().noquote() << "AudioDecoder::decodeThread av_seek_frame fail, pts: " << *target
                                      << ", error: " + Utils::ff_err_to_str(ret);
            else
                avcodec_flush_buffers(m_codecCtx);
        }
        int ret = av_read_frame(m_formatCtx, packet);
        if (ret == AVERROR_EOF) {
            // The end of the file does not end the thread: it polls every 10 ms so that a later
            // seek can resume decoding.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (ret < 0 && ret != AVERROR(EAGAIN)) {
            qCritical().noquote() << "av_read_frame fail, error: " + Utils::ff_err_to_str(ret);
            break;
        }
        if (ret < 0 || packet->stream_index != m_streamIndex) {
            av_packet_unref(packet);
            continue;
        }
        ret = avcodec_send_packet(m_codecCtx, packet);
        av_packet_unref(packet);
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
            qCritical().noquote() << "avcodec_send_packet fail, error: " + Utils::ff_err_to_str(ret);
        // One packet may yield no frame or several, so the decoder is emptied until it asks for
        // more input. A failed send leaves ret negative and skips the loop.
        while (ret >= 0) {
            ret = avcodec_receive_frame(m_codecCtx, decoded);
            if (ret < 0) {
                if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
                    qCritical().noquote() << "avcodec_receive_frame fail, error: " + Utils::ff_err_to_str(ret);
                break;
            }
            AVFrame* out = convert(decoded);
            av_frame_unref(decoded);
            if (!out)
                continue;
            DecodeFrame frame;
            frame.pts = out->pts;
            frame.mediaType = AVMEDIA_TYPE_AUDIO;
            frame.frame = DecodeFrame::adopt(out);
            // When the queue refuses a frame, the rest of this packet is given up and the outer
            // loop checks for a stop or a seek.
            if (!m_queue.store(frame))
                break;
        }
    }
    av_frame_free(&decoded);
    av_packet_free(&packet);
}
