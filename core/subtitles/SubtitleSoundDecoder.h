#pragma once

#include <QString>

#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Decodes the first audio stream of a file, piece by piece, into interleaved 32-bit float
// stereo at 48 kHz. At the end the decoder and the resampler are drained.
class SubtitleSoundDecoder
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // The warnings name the input by its number (1 or 2).
    explicit SubtitleSoundDecoder(int inputNumber);
    ~SubtitleSoundDecoder();
    SubtitleSoundDecoder(const SubtitleSoundDecoder&) = delete;
    SubtitleSoundDecoder& operator=(const SubtitleSoundDecoder&) = delete;

    // False with one warning when the file, its audio stream or its decoder cannot be opened.
    // Only local files of the MP4 family and WAV open (see MediaInput).
    bool open(const QString& path);
    // The stream's length as its header gives it, in frames at 48 kHz; 0 when unknown.
    qint64 headerFrames() const;
    // Appends decoded stereo frames to out until it holds at least minFrames samples per
    // channel or the stream ends.
    void fill(std::vector<float>& out, size_t minFrames);
    bool atEnd() const { return m_finished; }
    // Where the first decoded sample lies on the file's timeline, in frames at 48 kHz: a
    // stream that starts late is placed after that much silence. Known after the first fill.
    qint64 leadFrames() const { return m_leadFrames; }

private:
    bool setUpResampler(const AVFrame* frame);
    void convert(const AVFrame* frame, std::vector<float>& out);
    void receiveFrames(std::vector<float>& out);
    void release();

    int m_inputNumber;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_streamIndex = -1;
    bool m_placed = false;
    qint64 m_leadFrames = 0;
    bool m_inputDone = false;
    bool m_finished = false;
};
