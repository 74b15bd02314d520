/*
 * Feeds a video file's packets through FFmpeg on a background thread and caches the pictures in a
 * queue for the consumer to read and free. Callers only post a seek or a required time; the decode
 * loop picks these up between packets, so the demuxer and codec are driven from that one thread
 * once it runs. Lateness is handled twice: skipPacket leaves packets undecoded, and dropLateFrames
 * clears outdated pictures before another is stored. A seek suspends packet skipping until
 * receiveFrames meets the first picture that reaches the target.
 */
#include "compose/PlaybackVideoDecoder.h"

#include "compose/FFmpegErrorText.h"
#include "compose/NearestFrame.h"

#include <QDebug>

#include <chrono>

PlaybackVideoDecoder::~PlaybackVideoDecoder()
{
    // Stopped here because the thread uses this class's members and the base class's contexts,
    // which are destroyed after this body.
    stop();
}

void PlaybackVideoDecoder::start()
{
    m_queue.start(kCacheFrames, [this] { decodeThread(); });
}

void PlaybackVideoDecoder::stop()
{
    m_queue.stop();
}

void PlaybackVideoDecoder::seek(qint64 ms)
{
    // Converted to stream ticks: 1500 ms at a time base of 1/90000 becomes 135000.
    if (m_videoStream)
        m_queue.requestSeek(av_rescale_q(ms, AVRational{1, 1000}, m_videoStream->time_base));
}

void PlaybackVideoDecoder::setRequireMs(qint64 ms)
{
    std::lock_guard lock(m_queue.mutex());
    m_requireMs = ms;
}

DecodeFrame PlaybackVideoDecoder::getFrame(unsigned i)
{
    return m_queue.frameByOrder(i);
}

void PlaybackVideoDecoder::freeFrame(const DecodeFrame& frame)
{
    m_queue.freeFrame(frame);
}

bool PlaybackVideoDecoder::skipPacket(const AVPacket* packet)
{
    std::lock_guard lock(m_queue.mutex());
    if (packet->flags & AV_PKT_FLAG_KEY) {
        m_skipping = false;
        return false;
    }
    // Later packets may refer to the dropped ones, so skipping lasts until a key frame even if the
    // lag has shrunk.
    if (m_skipping)
        return true;
    // On the way from a seek's key frame to its target every frame is needed: the target may
    // lie more than a second past the key frame.
    if (m_dropBeforeMs != std::numeric_limits<qint64>::min())
        return false;
    // With 5000 ms required, a packet at 3900 starts the skipping, while one at 4000 is still
    // decoded.
    if (packet->pts != AV_NOPTS_VALUE && toMs(packet->pts) + 1000 < m_requireMs) {
        m_skipping = true;
        return true;
    }
    return false;
}

void PlaybackVideoDecoder::dropLateFrames()
{
    std::lock_guard lock(m_queue.mutex());
    const double halfMs = NearestFrame::halfIntervalMs(m_videoStream);
    // The oldest frame goes only when its successor can take its place, so the last cached frame
    // stays.
    for (DecodeFrame next = m_queue.frameByOrder(1);
         next.frame && NearestFrame::begun(next.ptsMs, double(m_requireMs), halfMs); next = m_queue.frameByOrder(1))
        m_queue.freeFrame(m_queue.frameByOrder(0));
}

void PlaybackVideoDecoder::decodeThread()
{
    AVPacket* packet = av_packet_alloc();
    while (!m_queue.stopRequested()) {
        if (const std::optional<qint64> target = m_queue.takeSeek()) {
            // Besides discarding old pictures, a flush lets a decoder that was drained at the end
            // of the file accept packets again.
            avcodec_flush_buffers(m_codecCtx);
            const int ret = av_seek_frame(m_formatCtx, m_videoStreamIndex, *target, AVSEEK_FLAG_BACKWARD);
            if (ret < 0)
                qCritical().noquote() << "av_seek_frame fail, target:" << *target << Utils::ff_err_to_str(ret);
            else
                avcodec_flush_buffers(m_codecCtx);
            m_drained = false;
            std::lock_guard lock(m_queue.mutex());
            m_skipping = false;
            m_dropBeforeMs = toMs(*target);
        }
        int ret = av_read_frame(m_formatCtx, packet);
        if (ret == AVERROR_EOF) {
            // The frames the decoder's threads still hold are the last of the file: hand
            // them out once, then idle until a seek or stop.
            if (!m_drained) {
                m_drained = true;
                if (avcodec_send_packet(m_codecCtx, nullptr) >= 0)
                    receiveFrames();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (ret == AVERROR(EAGAIN))
            continue;
        if (ret < 0) {
            qCritical().noquote() << "av_read_frame fail, error: " + Utils::ff_err_to_str(ret);
            break;
        }
        // The stream test comes first, so a key flag on another stream's packet cannot end the
        // skipping.
        if (packet->stream_index != m_videoStreamIndex || skipPacket(packet)) {
            av_packet_unref(packet);
            continue;
        }
        const auto begin = std::chrono::steady_clock::now();
        ret = avcodec_send_packet(m_codecCtx, packet);
        av_packet_unref(packet);
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
            qCritical().noquote() << "avcodec_send_packet fail, error: " + Utils::ff_err_to_str(ret);
            break;
        }
        if (ret >= 0)
            receiveFrames();
        m_statDecodeNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - begin).count();
        // The decode time includes receiveFrames and thus its time in store, which is subtracted:
        // 900 ms in all with 400 ms storing over 100 frames gives 5 ms each.
        if (m_statFrames > 99) {
            qDebug().noquote() << "file: " + m_path + ", decodeThread average use time per frame: "
                               << double(m_statDecodeNs - m_statWaitNs) / double(m_statFrames) / 1e6 << " ms";
            m_statFrames = m_statDecodeNs = m_statWaitNs = 0;
        }
    }
    av_packet_free(&packet);
}

void PlaybackVideoDecoder::receiveFrames()
{
    for (;;) {
        AVFrame* raw = av_frame_alloc();
        const int ret = avcodec_receive_frame(m_codecCtx, raw);
        if (ret < 0) {
            av_frame_free(&raw);
            if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
                qCritical().noquote() << "avcodec_receive_frame fail, error: " + Utils::ff_err_to_str(ret);
            return;
        }
        ++m_statFrames;
        raw->time_base = m_videoStream->time_base;
        DecodeFrame decoded;
        decoded.pts = raw->pts != AV_NOPTS_VALUE ? raw->pts : raw->best_effort_timestamp;
        if (m_dropBeforeMs != std::numeric_limits<qint64>::min()) {
            // A frame without a duration counts as 1 ms long. For a target of 2000, a 40 ms frame
            // at 1960 ends at 2000 and is dropped; one at 1980 is kept and switches the filter
            // off.
            const qint64 durationMs = raw->pkt_duration > 0 ? toMs(raw->pkt_duration) : 1;
            if (toMs(decoded.pts) + durationMs <= m_dropBeforeMs) {
                av_frame_free(&raw);
                continue;
            }
            m_dropBeforeMs = std::numeric_limits<qint64>::min();
        }
        decoded.ptsMs = float(double(decoded.pts) * av_q2d(m_videoStream->time_base) * 1000.0);
        decoded.mediaType = AVMEDIA_TYPE_VIDEO;
        decoded.frame = DecodeFrame::adopt(raw);
        // Runs before store, so outdated frames give up their places first.
        dropLateFrames();
        const auto waitBegin = std::chrono::steady_clock::now();
        const bool stored = m_queue.store(decoded);
        m_statWaitNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - waitBegin).count();
        // A refused frame ends the loop early, which returns control to decodeThread and its stop
        // and seek checks.
        if (!stored)
            return;
    }
}
