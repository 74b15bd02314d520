#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Writes interleaved 16-bit stereo at 48 kHz into a PCM file whose container the file name
// chooses (".wav" gives WAV). Each failure to set it up logs one warning.
class PcmStereoWriter
{
public:
    PcmStereoWriter() = default;
    ~PcmStereoWriter();
    PcmStereoWriter(const PcmStereoWriter&) = delete;
    PcmStereoWriter& operator=(const PcmStereoWriter&) = delete;

    bool open(const QString& path);
    // frames stereo frames from samples.
    bool write(const std::vector<qint16>& samples, int frames);
    // Drains the encoder and writes the trailer.
    bool finish();
    qint64 written() const { return m_written; }

private:
    bool drain();

    AVFormatContext* m_format = nullptr;
    AVStream* m_stream = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_opened = false;
    qint64 m_written = 0;
};
