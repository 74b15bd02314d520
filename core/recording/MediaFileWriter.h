#pragma once

#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

// A media file of one stream written through FFmpeg's muxer, the container chosen from the
// file name. MP4-family files are written in fragments of about a second and every packet is
// pushed to the kernel at once, so a file whose process dies keeps what its last fragment
// held; finish() writes the index, so a finished file is complete and seekable.
// Steps that can fail log why (the texts both encoders share) and return false.
class MediaFileWriter
{
public:
    MediaFileWriter() = default;
    ~MediaFileWriter();
    MediaFileWriter(const MediaFileWriter&) = delete;
    MediaFileWriter& operator=(const MediaFileWriter&) = delete;

    bool allocate(const QString& path);
    bool isAllocated() const { return m_context != nullptr; }
    // The container wants codec parameter sets in the header (codec global-header flag).
    bool wantsGlobalHeader() const;

    // The single stream: id 0, time base taken from the codec by copyParameters().
    AVStream* addStream();
    bool copyParameters(const AVCodecContext* codec);
    // Opens the file for writing (truncating it) unless the container needs none.
    bool open();
    // keepFirstTimestamp: the stream starts at its first packet's time, not at zero; the
    // header then waits for the first fragment, when that time is known.
    bool writeHeader(bool keepFirstTimestamp);
    // Writes a packet whose timestamps are already in the stream's time base; returns
    // FFmpeg's code.
    int writePacket(AVPacket* packet);
    // Writes the trailer once (only after a header) and closes the file; returns FFmpeg's
    // code.
    int finish();
    // Closes the file (without a trailer when finish() was not called) and frees the muxer.
    void close();

    bool trailerWritten() const { return m_trailerWritten; }
    AVFormatContext* context() const { return m_context; }
    AVStream* stream() const { return m_stream; }
    QString path() const { return m_path; }

    static QString errorText(int code);

private:
    void closeFile();

    AVFormatContext* m_context = nullptr;
    AVStream* m_stream = nullptr;
    QString m_path;
    bool m_headerWritten = false;
    bool m_trailerWritten = false;
};
