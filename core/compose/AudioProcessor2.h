#pragma once

#include "compose/AudioSourceInfo2.h"
#include "recording/AudioSampleFifo.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The sound track of an export. The system sound and the microphone are read on one sample
// timeline of the recording, mixed, cut to each kept slice's source range, changed in tempo
// (pitch kept) for slices at another speed, and encoded to AAC. Every slice's sound starts at
// its first picture's output time; encoder frames are exactly 1024 samples cut from a sample
// queue and timed by the running sample count, so the sound never drifts from the picture.
// The composer drives it from its export thread, slice by slice, one block per second of
// output.
class AudioProcessor2
{
public:
    static constexpr int kSampleRate = AudioSourceInfo2::kSampleRate;

    AudioProcessor2();
    ~AudioProcessor2();
    AudioProcessor2(const AudioProcessor2&) = delete;
    AudioProcessor2& operator=(const AudioProcessor2&) = delete;

    // How long the recording is; sources whose sound lies far past it make the export fail
    // (until it is set, sound past the first minute does).
    void setRecordingLength(qint64 ms) { m_recordingLengthMs = ms; }
    // A source whose file cannot be opened stays absent (with a log line).
    bool openSystemSource(const QString& path);
    bool openMicrophoneSource(const QString& path);
    bool hasAudioSource() const;

    void setOutputFormatContext(AVFormatContext* context) { m_output = context; }
    bool createAudioStream(int bitRate);
    bool hasStream() const { return m_encoder != nullptr; }

    // A slice of source [sourceStartMs, sourceEndMs) whose first picture is at outputStartMs.
    bool beginSegment(qint64 sourceStartMs, qint64 outputStartMs, qint64 sourceEndMs, double speed);
    // Consumes durationMs of the slice's source (never past its end).
    bool processOnce(qint64 durationMs, double speed);
    // Consumes what is left of the slice and drains the tempo change.
    void endSegment();
    void reset();
    // Encodes what is queued and drains the encoder; false when a packet could not be written.
    bool flush();
    void cleanup();

    // A packet could not be written to the file (a full disk), or a source holds sound stamped
    // far outside the recording: the export has failed.
    bool writeFailed() const { return m_writeFailed; }
    QString lastError() const { return m_lastError; }
    // Samples handed to the encoder so far.
    qint64 encodedSamples() const { return m_encodedSamples; }

    // Adds b into a with saturation at the 16-bit limits.
    static void mixInto(qint16* a, const qint16* b, qint64 samples);
    // How many output samples late the tempo change at this speed puts its sound, measured
    // once per speed on a test burst.
    static qint64 tempoLatency(double speed);

private:
    bool openSource(const QString& path, std::unique_ptr<AudioSourceInfo2>& target, const char* okText,
                    const char* failText);
    void consume(qint64 samples);
    // Hands stereo frames to the output queue, no more than the slice's length allows.
    void place(const qint16* samples, qint64 frames);
    void drainTempo(bool flush);
    bool encodeQueued(bool all);
    bool receivePackets();

    std::unique_ptr<AudioSourceInfo2> m_system;
    std::unique_ptr<AudioSourceInfo2> m_microphone;
    AVFormatContext* m_output = nullptr;
    AVStream* m_stream = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    AudioSampleFifo m_queue;
    std::unique_ptr<soundtouch::SoundTouch> m_tempo;
    std::vector<qint16> m_mix;
    std::vector<qint16> m_other;
    std::vector<float> m_floats;

    qint64 m_recordingLengthMs = 0;
    qint64 m_sourceCursor = 0; // samples
    qint64 m_sourceEnd = 0;
    double m_speed = 1.0;
    qint64 m_segmentAllowance = 0; // output samples the slice may still place
    qint64 m_tempoSkip = 0; // leading tempo output still to drop (its latency)
    qint64 m_encodedSamples = 0;
    bool m_inSegment = false;
    bool m_writeFailed = false;
    QString m_lastError;
};
