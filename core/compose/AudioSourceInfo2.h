#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// One recorded sound file of an export, read as 16-bit stereo 48 kHz samples on the file's
// own timeline: sample n is source time n / 48 ms, placed by each decoded frame's timestamp,
// with silence where the file has none (before its first frame, in gaps, after its end).
class AudioSourceInfo2
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    AudioSourceInfo2() = default;
    ~AudioSourceInfo2();
    AudioSourceInfo2(const AudioSourceInfo2&) = delete;
    AudioSourceInfo2& operator=(const AudioSourceInfo2&) = delete;

    // Opens the file's first audio stream and its decoder; false, with a log line, when that
    // cannot be done. extentSamples is how long the recording really is: sound stamped far
    // past it is refused (a crafted file would otherwise have its lead filled with silence).
    bool open(const QString& path, qint64 extentSamples);
    void close();
    bool isOpen() const { return m_decoder != nullptr; }
    QString path() const { return m_path; }
    // Set once the file held sound stamped outside the recording; reading then gives silence.
    bool failed() const { return !m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    // Fills count stereo frames from timeline sample first into out (interleaved). Reading
    // moves forward; a start before what is held, or far after it, seeks the file.
    void read(qint64 first, qint64 count, qint16* out);

private:
    void seekTo(qint64 sample);
    // Decodes the next packet's frames onto the buffer; false at the end of the file.
    bool decodeMore();
    void place(AVFrame* frame);
    void dropBefore(qint64 sample);

    QString m_path;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    int m_streamIndex = -1;
    SwrContext* m_resampler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    // Decoded sound, interleaved, in pieces that start where their frames were stamped; the
    // silence between pieces is never held (a gap may be as long as the recording).
    struct Piece {
        qint64 start = 0;
        std::vector<qint16> samples;
        qint64 end() const { return start + qint64(samples.size() / kChannels); }
    };
    std::deque<Piece> m_pieces;
    // Everything from here on is held, as pieces or as the silence between them.
    qint64 m_bufferStart = 0;
    // Where the next decoded sound continues: the end of what was placed, or later.
    qint64 m_placedEnd = 0;
    bool m_ended = false;
    qint64 m_extent = 0;
    QString m_error;
};
