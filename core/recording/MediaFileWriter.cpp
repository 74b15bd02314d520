/*
 * Muxes the packets of one encoded stream into a media file through FFmpeg. The calls go in order:
 * allocate(), addStream(), copyParameters(), open(), writeHeader(), writePacket() for the packets,
 * then finish() and close(). The muxer context carries the state between the steps, and the two
 * flags for header and trailer decide which of the later steps may run.
 */
#include "recording/MediaFileWriter.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace {
// Fragments start at key frames of video and at least every second in any stream.
constexpr const char* kFragmentFlags = "frag_keyframe+empty_moov+default_base_moof";
constexpr const char* kDelayedHeaderFlags = "frag_keyframe+empty_moov+default_base_moof+delay_moov";
// In microseconds, so 1000000 is one second.
constexpr const char* kFragmentDurationUs = "1000000";
}

MediaFileWriter::~MediaFileWriter()
{
    close();
}

bool MediaFileWriter::allocate(const QString& path)
{
    // Frees what an earlier file left, so one writer can serve several files in turn.
    close();
    m_path = path;
    const QByteArray encodedPath = path.toUtf8();
    if (avformat_alloc_output_context2(&m_context, nullptr, nullptr, encodedPath.constData()) < 0 || !m_context) {
        qWarning() << "无法创建输出格式上下文";
        return false;
    }
    return true;
}

bool MediaFileWriter::wantsGlobalHeader() const
{
    return m_context && (m_context->oformat->flags & AVFMT_GLOBALHEADER);
}

AVStream* MediaFileWriter::addStream()
{
    if (!m_context)
        return nullptr;
    m_stream = avformat_new_stream(m_context, nullptr);
    // The id follows the position: the first stream gives 1 - 1 = 0.
    if (m_stream)
        m_stream->id = int(m_context->nb_streams) - 1;
    return m_stream;
}

bool MediaFileWriter::copyParameters(const AVCodecContext* codec)
{
    if (!m_stream || avcodec_parameters_from_context(m_stream->codecpar, codec) < 0) {
        qWarning() << "无法复制编码器参数";
        return false;
    }
    // Only a wish: avformat_write_header() may choose another time base, so packet times must be
    // scaled to the one the stream has after the header.
    m_stream->time_base = codec->time_base;
    return true;
}

bool MediaFileWriter::open()
{
    if (!m_context)
        return false;
    // Each packet reaches the file as soon as the muxer lets go of it.
    m_context->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    m_context->flush_packets = 1;
    if (m_context->oformat->flags & AVFMT_NOFILE)
        return true;
    const QByteArray encodedPath = m_path.toUtf8();
    const int ret = avio_open(&m_context->pb, encodedPath.constData(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        qWarning() << "无法打开输出文件:" << errorText(ret);
        return false;
    }
    return true;
}

bool MediaFileWriter::writeHeader(bool keepFirstTimestamp)
{
    if (!m_context)
        return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", keepFirstTimestamp ? kDelayedHeaderFlags : kFragmentFlags, 0);
    av_dict_set(&options, "frag_duration", kFragmentDurationUs, 0);
    const int ret = avformat_write_header(m_context, &options);
    // Options the muxer did not take are still in the dictionary, so it is freed on failure too.
    av_dict_free(&options);
    if (ret < 0) {
        qWarning() << "无法写入文件头:" << errorText(ret);
        return false;
    }
    m_headerWritten = true;
    return true;
}

int MediaFileWriter::writePacket(AVPacket* packet)
{
    if (!m_context || !m_headerWritten)
        return AVERROR(EINVAL);
    // FFmpeg takes over the packet's reference here, even on failure. The early return above
    // leaves the packet with the caller.
    return av_interleaved_write_frame(m_context, packet);
}

int MediaFileWriter::finish()
{
    int ret = 0;
    if (m_context && m_headerWritten && !m_trailerWritten) {
        // Set before the call, so a failed trailer is not tried again and a second finish()
        // returns 0.
        m_trailerWritten = true;
        ret = av_write_trailer(m_context);
    }
    closeFile();
    return ret;
}

void MediaFileWriter::close()
{
    // Must come first: freeing the context does not close its file. The stream belongs to the
    // context and goes with it.
    closeFile();
    if (m_context) {
        avformat_free_context(m_context);
        m_context = nullptr;
    }
    m_stream = nullptr;
    m_headerWritten = false;
    m_trailerWritten = false;
}

void MediaFileWriter::closeFile()
{
    if (m_context && !(m_context->oformat->flags & AVFMT_NOFILE) && m_context->pb)
        avio_closep(&m_context->pb);
}

QString MediaFileWriter::errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof(buffer));
    return QString::fromUtf8(buffer);
}
