#include "compose/PeekVideoDecoder.h"

#include "compose/FFmpegErrorText.h"
#include "compose/NearestFrame.h"

#include <QDebug>

bool PeekVideoDecoder::reachesByDecodingOn(qint64 target) const
{
    if (m_lastFramePts == AV_NOPTS_VALUE || m_lastSentDts == AV_NOPTS_VALUE)
        return false;
    // The last picture handed out may itself be the nearest one: only a seek gets it back.
    const double tick = av_q2d(m_videoStream->time_base) * 1000.0;
    if (NearestFrame::reaches(double(m_lastFramePts) * tick, double(target) * tick,
                              NearestFrame::halfIntervalMs(m_videoStream)))
        return false;
    const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(m_videoStream, target, AVSEEK_FLAG_BACKWARD);
    return key && key->timestamp <= m_lastSentDts;
}

DecodeFrame PeekVideoDecoder::peekFrameByMs(qint64 ms)
{
    if (!m_codecCtx)
        return DecodeFrame();
    const qint64 target = av_rescale_q(ms, AVRational{1, 1000}, m_videoStream->time_base);
    // Scrubbing forward inside one group of pictures: the frames up to there are decoded
    // already, or next in line.
    if (!reachesByDecodingOn(target)) {
        if (av_seek_frame(m_formatCtx, m_videoStreamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
            qWarning() << "[Decoder] av_seek_frame 失败 ms:" << ms;
        avcodec_flush_buffers(m_codecCtx);
    }
    m_lastFramePts = AV_NOPTS_VALUE;
    m_lastSentDts = AV_NOPTS_VALUE;

    AVPacket* packet = av_packet_alloc();
    DecodeFrame result;
    // Takes decoded frames until the one nearest to ms.
    const auto receive = [&] {
        while (!result.frame) {
            AVFrame* raw = av_frame_alloc();
            const int ret = avcodec_receive_frame(m_codecCtx, raw);
            if (ret < 0) {
                av_frame_free(&raw);
                if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
                    qCritical().noquote() << "[Decoder] peek receive_frame 失败:" << Utils::ff_err_to_str(ret);
                return;
            }
            const qint64 pts = raw->pts != AV_NOPTS_VALUE ? raw->pts : raw->best_effort_timestamp;
            if (!NearestFrame::reaches(double(pts) * av_q2d(m_videoStream->time_base) * 1000.0, double(ms),
                                       NearestFrame::halfIntervalMs(m_videoStream))) {
                av_frame_free(&raw);
                continue;
            }
            raw->time_base = m_videoStream->time_base;
            result.frame = DecodeFrame::adopt(raw);
            result.pts = pts;
            result.ptsMs = -1.0f;
            result.mediaType = AVMEDIA_TYPE_VIDEO;
        }
    };
    bool ended = false;
    bool skippedPacket = false;
    while (!result.frame && !ended) {
        if (av_read_frame(m_formatCtx, packet) < 0) {
            // The last frames still inside the decoder's threads.
            ended = true;
            if (avcodec_send_packet(m_codecCtx, nullptr) >= 0)
                receive();
            break;
        }
        if (packet->stream_index != m_videoStreamIndex) {
            av_packet_unref(packet);
            continue;
        }
        const qint64 dts = packet->dts;
        int ret = avcodec_send_packet(m_codecCtx, packet);
        if (ret == AVERROR(EAGAIN)) {
            // Frames left over from the last request come out first.
            receive();
            ret = result.frame ? AVERROR(EAGAIN) : avcodec_send_packet(m_codecCtx, packet);
        }
        av_packet_unref(packet);
        if (ret >= 0)
            m_lastSentDts = dts;
        else
            skippedPacket = skippedPacket || result.frame;
        if (ret < 0 && !result.frame) {
            qCritical().noquote() << "[Decoder] peek send_packet 失败:" << Utils::ff_err_to_str(ret);
            continue;
        }
        receive();
    }
    av_packet_free(&packet);
    // After draining at the end of the file, or a packet left out, the next request seeks.
    if (result.frame && !ended && !skippedPacket)
        m_lastFramePts = result.pts;
    if (!result.frame) {
        qCritical() << "[Decoder] peek 读帧失败 ms:" << ms;
        qDebug() << "[Decoder] peek 未取到帧 ms:" << ms;
    }
    return result;
}
